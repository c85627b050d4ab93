import DOMPurify from 'dompurify';

/**
 * Markup the backend sends for the operator to read. Style sheets would restyle the whole UI and form
 * controls would pose as the terminal's own, so both go; scripts, event handlers and script URLs never pass.
 */
const FORBIDDEN_TAGS = [
  'style',
  'link',
  'form',
  'input',
  'button',
  'textarea',
  'select',
  'option',
  'optgroup',
  'datalist',
  'fieldset',
  'legend',
  'label',
  'output',
  'meter',
  'progress'
];

/** Backend HTML made safe to insert: paragraphs, lists, inline emphasis and line breaks survive. */
export function sanitizeHtml(html: string): string {
  return DOMPurify.sanitize(html, {
    FORBID_TAGS: FORBIDDEN_TAGS,
    FORBID_ATTR: ['style', 'formaction', 'action'],
    // A link's target decides whether the host may hand it to the system's handler.
    ADD_ATTR: ['target'],
    ALLOW_UNKNOWN_PROTOCOLS: false
  });
}

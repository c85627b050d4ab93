import DOMPurify, { type UponSanitizeAttributeHookEvent } from 'dompurify';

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

/** Pictures small enough to travel inside the markup; no format that can itself refer to other files. */
const INLINE_PICTURE = /^data:image\/(png|jpeg|gif|webp);base64,[a-z0-9+/=\s]*$/i;

/** A CSS value in an SVG attribute (fill, filter, mask...) that refers to anything but a local fragment. */
const OUTSIDE_REFERENCE = /url\s*\(\s*['"]?\s*(?!#)|\\/i;

/** Whether `value` names one of the terminal's own files (same scheme and host as the page). */
function isOwnFile(value: string): boolean {
  try {
    const url = new URL(value, document.baseURI);
    return url.protocol === location.protocol && url.host === location.host;
  } catch {
    return false;
  }
}

/**
 * Whether an attribute may stay without making the page load anything from elsewhere. A link's target is
 * loaded only when the operator follows it, and that is decided on the click; everything that loads by
 * itself (pictures, media, backgrounds, SVG references) may name only the terminal's own files, a picture
 * inside the markup, or a fragment of the same document.
 */
function loadsNothingFromElsewhere(element: Element, name: string, value: string): boolean {
  const tag = element.localName.toLowerCase();
  switch (name) {
    case 'href':
    case 'xlink:href':
      return tag === 'a' || tag === 'area' || value.trim().startsWith('#');
    case 'src':
      return isOwnFile(value) || (tag === 'img' && INLINE_PICTURE.test(value.trim()));
    case 'poster':
    case 'background':
      return isOwnFile(value);
    case 'srcset':
      return false;
    default:
      return element.namespaceURI !== 'http://www.w3.org/2000/svg' || !OUTSIDE_REFERENCE.test(value);
  }
}

const purifier = DOMPurify(window);
purifier.addHook('uponSanitizeAttribute', (element: Element, data: UponSanitizeAttributeHookEvent) => {
  if (!loadsNothingFromElsewhere(element, data.attrName, data.attrValue)) data.keepAttr = false;
});

/** Backend HTML made safe to insert: paragraphs, lists, inline emphasis and line breaks survive. */
export function sanitizeHtml(html: string): string {
  return purifier.sanitize(html, {
    FORBID_TAGS: FORBIDDEN_TAGS,
    FORBID_ATTR: ['style', 'formaction', 'action'],
    // A link's target decides whether the host may hand it to the system's handler.
    ADD_ATTR: ['target'],
    ALLOW_UNKNOWN_PROTOCOLS: false
  });
}

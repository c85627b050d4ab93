import DOMPurify, { type UponSanitizeAttributeHookEvent } from 'dompurify';
import { linkAction, targetOpensElsewhere } from './linkGuard';

/**
 * Markup the backend sends for the operator to read. Style sheets would restyle the whole UI and form
 * controls would pose as the terminal's own, so both go; scripts, event handlers and script URLs never pass.
 * It also stays in its box: the UI's own classes (a full-screen backdrop, say) are not lent to it, its ids
 * live apart from the UI's, and nothing of it may enter the top layer, which no container can clip.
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

const SVG = 'http://www.w3.org/2000/svg';

/** Put before every id and name in the markup, and before every fragment that refers to one. */
const MESSAGE_ID_PREFIX = 'backend-';

/** A reference to a fragment of the same document: a link, a picture's map, an SVG paint or filter value. */
const FRAGMENT_LINK = /^#(?=.)/;
const FRAGMENT_REFERENCE = /url\s*\(\s*(['"]?)\s*#/gi;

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
      return element.namespaceURI !== SVG || !OUTSIDE_REFERENCE.test(value);
  }
}

/** The value with its ids and fragment references moved into the markup's own namespace. */
function ownNamespace(element: Element, name: string, value: string): string {
  switch (name) {
    case 'id':
    case 'name':
      return MESSAGE_ID_PREFIX + value;
    case 'href':
    case 'xlink:href':
    case 'usemap':
      return value.replace(FRAGMENT_LINK, `#${MESSAGE_ID_PREFIX}`);
    default:
      return element.namespaceURI === SVG ? value.replace(FRAGMENT_REFERENCE, `url($1#${MESSAGE_ID_PREFIX}`) : value;
  }
}

/** A link that a tap would not follow loses its address, and so its look and its place in the focus order. */
function plainUnlessFollowed(element: Element): void {
  const tag = element.localName.toLowerCase();
  if (tag !== 'a' && tag !== 'area') return;
  const href = element.getAttribute('href') ?? element.getAttribute('xlink:href');
  if (href === null) return;
  if (linkAction(href, document.URL, targetOpensElsewhere(element.getAttribute('target'))) !== 'stay') return;
  for (const name of ['href', 'xlink:href', 'target']) element.removeAttribute(name);
}

const purifier = DOMPurify(window);
purifier.addHook('uponSanitizeAttribute', (element: Element, data: UponSanitizeAttributeHookEvent) => {
  if (!loadsNothingFromElsewhere(element, data.attrName, data.attrValue)) data.keepAttr = false;
  else data.attrValue = ownNamespace(element, data.attrName, data.attrValue);
});
purifier.addHook('afterSanitizeAttributes', plainUnlessFollowed);

/** Backend HTML made safe to insert: paragraphs, lists, inline emphasis and line breaks survive. */
export function sanitizeHtml(html: string): string {
  return purifier.sanitize(html, {
    FORBID_TAGS: FORBIDDEN_TAGS,
    FORBID_ATTR: ['style', 'class', 'formaction', 'action', 'popover', 'popovertarget', 'popovertargetaction'],
    // A link's target decides whether the host may hand it to the system's handler.
    ADD_ATTR: ['target'],
    ALLOW_UNKNOWN_PROTOCOLS: false
  });
}

/** A vertical stretch of the screen, in viewport pixels. */
export interface Band {
  top: number;
  bottom: number;
}

/**
 * How far to scroll (positive: content moves up) so that `block` (label, field, error) lies inside
 * `view`. A block taller than the view keeps its bottom in view, so the label gives way before the
 * error does, and the field itself stays in view before both.
 */
export function scrollDelta(view: Band, block: Band, field: Band): number {
  let delta = 0;
  if (block.bottom > view.bottom) delta = block.bottom - view.bottom;
  else if (block.top < view.top) delta = block.top - view.top;
  const fits = block.bottom - block.top <= view.bottom - view.top;
  if (fits) return delta;
  delta = block.bottom - view.bottom;
  if (field.top - delta < view.top) delta = field.top - view.top;
  return delta;
}

/** What the field belongs to: its label, the field and its error, marked by the dialog that draws them. */
export const FIELD_BLOCK_ATTRIBUTE = 'data-field-block';

const band = (element: Element): Band => {
  const { top, bottom } = element.getBoundingClientRect();
  return { top, bottom };
};

/** Room kept inside the view's edges, so that a focus ring drawn around the field shows too. */
const EDGE_PX = 4;

/**
 * Scrolls `scroller` so that the focused `field` and its block (the nearest ancestor marked with
 * FIELD_BLOCK_ATTRIBUTE) are in sight, above `cover` where that overlaps the scroller's bottom
 * (a footer that sticks there).
 */
export function keepInView(scroller: HTMLElement, field: Element, cover?: Element | null): void {
  const view = band(scroller);
  view.top += scroller.clientTop;
  view.bottom = view.top + scroller.clientHeight;
  if (cover && scroller.contains(cover)) view.bottom = Math.min(view.bottom, band(cover).top);
  view.top += EDGE_PX;
  view.bottom -= EDGE_PX;
  const block = field.closest(`[${FIELD_BLOCK_ATTRIBUTE}]`);
  const fieldBand = band(field);
  const delta = scrollDelta(view, block && scroller.contains(block) ? band(block) : fieldBand, fieldBand);
  if (delta !== 0) scroller.scrollTop += delta;
}

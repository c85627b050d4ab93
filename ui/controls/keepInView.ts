import { tick } from 'svelte';
import type { Attachment } from 'svelte/attachments';
import { get } from 'svelte/store';
import { keyboardVisible } from '../state/interaction';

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

const isTyped = (element: Element | null): element is HTMLInputElement | HTMLTextAreaElement =>
  element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement;

/**
 * For a dialog's body, whose parent is the panel and `footer` the panel's row of buttons. While the
 * keyboard shows, the whole panel scrolls under its footer and the field being typed stays in sight with
 * its label and error: after the focus moves, and whenever the panel or the body changes size (the
 * keyboard came, an error line appeared). Without the keyboard the browser's own scrolling on focus is
 * enough, and lists and buttons keep theirs. When the keyboard goes, the body scrolls by itself again
 * from its top: the focused control, else the last error line, comes back into its view.
 */
export function typingInSight(footer: () => HTMLElement | undefined): Attachment<HTMLElement> {
  return (body) => {
    const panel = body.parentElement;
    if (!panel) return;
    const keep = (): void => {
      const focused = document.activeElement;
      if (isTyped(focused) && body.contains(focused) && get(keyboardVisible)) keepInView(panel, focused, footer());
    };
    const onFocusIn = (): void => void tick().then(keep);
    panel.addEventListener('focusin', onFocusIn);
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(keep);
    observer?.observe(panel);
    observer?.observe(body);

    let shown = get(keyboardVisible);
    const stopWatching = keyboardVisible.subscribe((now) => {
      const went = shown && !now;
      shown = now;
      if (!went) return;
      void tick().then(() => {
        const focused = document.activeElement;
        const alerts = body.querySelectorAll('[role="alert"]');
        const kept = focused instanceof HTMLElement && body.contains(focused) ? focused : alerts[alerts.length - 1];
        kept?.scrollIntoView?.({ block: 'nearest' });
      });
    });
    return () => {
      panel.removeEventListener('focusin', onFocusIn);
      observer?.disconnect();
      stopWatching();
    };
  };
}

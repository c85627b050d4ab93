// The station and the measures of the home page's frame that the Chromium specs and the real-host tests of
// the panel sizes share. The measures run in the page (passed to `evaluate`, or as their source to
// WebDriver), so they use nothing from outside.

export const PANEL_SIZES = [
  { width: 800, height: 480 },
  { width: 1024, height: 600 },
  { width: 1280, height: 800 }
] as const;

export const LONG_PRODUCT_NAME = 'Gehäusedeckel Aluminium eloxiert, Variante Nord 2B';
export const LONG_INFO =
  'Schichtwechsel um 14:00 Uhr: bitte Station 3 räumen, die Prüfteile der Frühschicht ins Lager bringen und die ' +
  'Kamerascheiben vor dem Anlauf der Spätschicht reinigen';

/** Every header control there is: the product type selector with a long name, and the metadata button. */
export const fullHeaderStation = {
  inputs: true,
  overrides: { product_types: [LONG_PRODUCT_NAME, 'Deckel D-50'], current_product_type: LONG_PRODUCT_NAME }
};

/** The status bar's lines: the distinct rows that its texts and images are laid out on. */
export function barLinesIn(bar: Element): number {
  const rows: number[] = [];
  const add = (rect: DOMRect) => {
    if (rect.width === 0 || rect.height === 0) return;
    const middle = rect.y + rect.height / 2;
    if (!rows.some((row) => Math.abs(row - middle) < 8)) rows.push(middle);
  };
  const walker = document.createTreeWalker(bar, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent!.trim() || node.parentElement!.closest('.whole')) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const rect of range.getClientRects()) add(rect);
  }
  for (const image of bar.querySelectorAll('img')) add(image.getBoundingClientRect());
  return rows.length;
}

/**
 * A page function as the body of a WebDriver script, called with the script's arguments. The test
 * runner's compiler names functions through a helper of its own, which the page has to be given too.
 */
export function webDriverScript(fn: (...args: never[]) => unknown): string {
  return `const __name = (f) => f; return (${fn.toString()})(...arguments);`;
}

/** The cells' canvases that show a camera picture (not the placeholder logo a cell shows while its picture loads). */
export const CAMERA_PICTURES = '.picture[data-src*="/frame/"]';

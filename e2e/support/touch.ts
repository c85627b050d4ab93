import type { Page } from '@playwright/test';

/** A finger dragging up through the middle of `box`, from near its bottom to near its top, `times` times. */
export async function swipeUp(page: Page, box: { x: number; y: number; width: number; height: number }, times = 1): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  const x = box.x + box.width / 2;
  const touch = (type: 'touchStart' | 'touchMove' | 'touchEnd', y: number) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
  for (let drag = 0; drag < times; drag++) {
    const from = box.y + box.height * 0.9;
    await touch('touchStart', from);
    for (let step = 1; step <= 10; step++) await touch('touchMove', from - step * box.height * 0.08);
    await touch('touchEnd', 0);
  }
  await cdp.detach();
}

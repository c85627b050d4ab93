import { expect, test } from '../support/fixtures.ts';
import { MANY_CLASSES as CLASSES } from '../support/inspection.ts';
import { swipeUp } from '../support/touch.ts';

test('a legend of about twenty classes scrolls by touch inside the chart area, "OK" first', async ({ page, backend }, testInfo) => {
  const sim = await backend.start({ mode: 'endless', uiModus: 'PieChart', pieChart: 'parts' });
  await page.goto('/');
  await expect(page.getByRole('heading', { name: 'Fehlerverteilung' })).toBeVisible();
  sim.push('pie_chart_part', { counts: { OK: 2, ...Object.fromEntries(CLASSES.map((name) => [name, 1])) }, timestamp: Date.now() / 1000 });

  const legend = page.locator('.legend');
  const rows = legend.getByRole('listitem');
  await expect(rows).toHaveCount(CLASSES.length + 1);
  await expect(rows.first()).toHaveText(/^\s*OK\s*2 \(9,5%\)\s*$/);

  const area = (await page.locator('.chart-area').boundingBox())!;
  const box = (await legend.boundingBox())!;
  expect(box.y).toBeGreaterThanOrEqual(area.y - 1);
  expect(box.y + box.height).toBeLessThanOrEqual(area.y + area.height + 1);
  const inView = async (index: number): Promise<boolean> => {
    const row = (await rows.nth(index).boundingBox())!;
    return row.y >= box.y - 1 && row.y + row.height <= box.y + box.height + 1;
  };
  expect(await inView(0)).toBe(true);
  expect(await inView(CLASSES.length)).toBe(false);
  await page.screenshot({ path: testInfo.outputPath('legend-top.png') });

  // A finger drags the legend up until its end.
  await swipeUp(page, box, 3);
  await expect.poll(() => inView(CLASSES.length)).toBe(true);
  expect(await inView(0)).toBe(false);
  // The page itself did not move: header and chart stay in place.
  expect((await page.locator('.chart-area').boundingBox())!.y).toBeCloseTo(area.y, 0);
  await page.screenshot({ path: testInfo.outputPath('legend-end.png') });
});

import type { Page } from '@playwright/test';
import type { Simulator } from '../../sim/src/index.ts';
import { expect, test } from '../support/fixtures.ts';

const legend = (page: Page) => page.getByRole('listitem');
const legendRows = (page: Page) =>
  legend(page).evaluateAll((rows) => rows.map((row) => (row.textContent ?? '').replace(/\s+/g, ' ').trim()));

function sendParts(sim: Simulator, label: string, count: number, ageSeconds = 0): void {
  for (let i = 0; i < count; i++) sim.push('pie_chart_part', { counts: { [label]: 1 }, timestamp: Date.now() / 1000 - ageSeconds });
}

async function chooseWindow(page: Page, current: string, next: string): Promise<void> {
  await page.getByRole('button', { name: current }).click();
  await page.getByRole('option', { name: next }).click();
}

test.describe('statistics view', () => {
  test('"Parts": the pie and legend of the last parts, redrawn for another window', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ mode: 'endless', uiModus: 'PieChart', pieChart: 'parts' });
    await page.goto('/');
    await expect(page.getByRole('heading', { name: 'Fehlerverteilung' })).toBeVisible();
    await expect(page.getByText('Die Bildaufnahme kann gestartet werden.')).toBeVisible();

    sendParts(sim, 'Kratzer', 3);
    sendParts(sim, 'OK', 10);
    await expect.poll(() => legendRows(page)).toEqual(['OK 10 (100,0%)']);
    await expect(page.locator('svg path')).toHaveCount(1);
    await chooseWindow(page, 'Letzten 10 Teile', 'Letzten 50 Teile');
    await expect.poll(() => legendRows(page)).toEqual(['OK 10 (76,9%)', 'Kratzer 3 (23,1%)']);
    await expect(page.locator('svg path')).toHaveCount(2);
    // The pie is a square as high as the chart area.
    const pie = await page.getByRole('img', { name: 'Fehlerverteilung' }).boundingBox();
    const area = await page.locator('.chart-area').boundingBox();
    expect(pie!.width).toBe(pie!.height);
    expect(pie!.height).toBeCloseTo(area!.height, 0);
    const figures = legend(page).first().locator('span').last();
    await expect(figures).toHaveCSS('font-variant-numeric', 'tabular-nums');
    await page.screenshot({ path: testInfo.outputPath('statistics-parts.png') });
  });

  test('"Time": the window choice counts the parts of the last minutes', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ mode: 'conveyor', uiModus: 'PieChart', pieChart: 'time' });
    await page.goto('/');
    await expect(page.getByRole('button', { name: 'Letzte 5 min' })).toBeVisible();
    sendParts(sim, 'Lunker', 2, 10 * 60);
    sendParts(sim, 'OK', 3);
    await expect.poll(() => legendRows(page)).toEqual(['OK 3 (100,0%)']);
    await page.getByRole('button', { name: 'Letzte 5 min' }).click();
    await expect(page.getByRole('option')).toHaveText(['Letzte 5 min', 'Letzte 30 min', 'Letzte 1 h', 'Letzte 8 h']);
    await page.getByRole('option', { name: 'Letzte 30 min' }).click();
    await expect.poll(() => legendRows(page)).toEqual(['OK 3 (60,0%)', 'Lunker 2 (40,0%)']);
    await page.screenshot({ path: testInfo.outputPath('statistics-time.png') });
  });
});

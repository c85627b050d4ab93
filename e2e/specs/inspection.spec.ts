import type { Page } from '@playwright/test';
import { labelColor } from '../../ui/state/labelColor.ts';
import { expect, test } from '../support/fixtures.ts';
import { distance, imageRecord, pixels, startPart } from '../support/inspection.ts';

const RED = 'rgb(239, 68, 68)';
const GREEN = 'rgb(34, 197, 94)';
/** A wide rectangle in image pixels, so that its top edge is easy to find on screen. */
const DENT = {
  label: 'DENT',
  label_alias: 'Delle',
  type: 'polygon' as const,
  coordinates: [
    { x: 300, y: 400 },
    { x: 1500, y: 400 },
    { x: 1500, y: 900 },
    { x: 300, y: 900 }
  ]
};
const IMAGE = { width: 2448, height: 2048 };
const POSITIONS = [[{ perspective: 0, index: 0 }, { perspective: 1, index: 0 }], [{ perspective: 2, index: 0 }, { perspective: 3, index: 0 }]];

async function openHome(page: Page): Promise<void> {
  await page.goto('/');
  await expect(page).toHaveURL(/\/home$/);
}

const cells = (page: Page) => page.locator('[data-verdict]');
const badges = (page: Page) => page.locator('.badge');
/** The cells' camera pictures; a cell shows the placeholder logo until its picture has arrived. */
const cameraPictures = (page: Page) => page.locator('.picture[data-src*="/frame/"]');

/** The sRGB colour a CSS colour text paints, as [r, g, b]. */
async function rgbOf(page: Page, color: string): Promise<number[]> {
  return page.evaluate((c) => {
    const probe = document.createElement('div');
    probe.style.color = c;
    document.body.append(probe);
    const rgb = getComputedStyle(probe).color.match(/\d+/g)!.slice(0, 3).map(Number);
    probe.remove();
    return rgb;
  }, color);
}

/**
 * The outline's top edge is on screen where the picture shows image row y: a column of pixels across
 * it, 300 image pixels right of the point, has the label's colour at the edge and not 4 px above or below.
 */
async function expectOutlineEdge(page: Page, point: { x: number; y: number }): Promise<void> {
  const picture = (await cameraPictures(page).first().boundingBox())!;
  const scale = picture.width / IMAGE.width;
  expect(picture.height / IMAGE.height).toBeCloseTo(scale, 3);
  const x = Math.round(picture.x + (point.x + 300) * scale);
  const y = Math.round(picture.y + point.y * scale);
  const column = await pixels(page, { x, y: y - 4, width: 1, height: 9 });
  const stroke = await rgbOf(page, labelColor('DENT'));
  const away = column.map((px) => distance(px, stroke));
  const best = away.indexOf(Math.min(...away));
  expect(away[best]).toBeLessThan(60);
  expect(Math.abs(best - 4)).toBeLessThanOrEqual(1);
  expect(Math.min(away[0], away[8])).toBeGreaterThan(60);
}

test.describe('inspection grid', () => {
  test('a defective image is framed red beside green ones, its outline drawn where the image shows it, badges once the cycle completes', async ({ page, backend }) => {
    const sim = await backend.start();
    await openHome(page);
    startPart(sim, [imageRecord(0, 0, [DENT]), imageRecord(1, 0), imageRecord(2, 0), imageRecord(3, 0)]);

    await expect(cells(page)).toHaveCount(4);
    await expect(cameraPictures(page)).toHaveCount(4);
    const frames = await cells(page).evaluateAll((els) => els.map((el) => getComputedStyle(el).borderTopColor));
    expect(frames).toEqual([RED, GREEN, GREEN, GREEN]);
    await expect(badges(page)).toHaveCount(0);

    sim.push('cycle_complete', POSITIONS);
    await expect(badges(page)).toHaveText(['Delle']);
    await expect(cameraPictures(page)).toHaveCount(4);

    await expectOutlineEdge(page, DENT.coordinates[0]);
    // The badge reads the alias, but its dot has the colour of the class's outline.
    const outline = await page.locator('.outlines polygon').first().evaluate((polygon) => getComputedStyle(polygon).stroke);
    await expect(badges(page).locator('.dot')).toHaveCSS('background-color', outline);
    expect(outline).toBe(`rgb(${(await rgbOf(page, labelColor('DENT'))).join(', ')})`);
    await page.screenshot({ path: test.info().outputPath('defective-part.png') });
  });

  test('the grid rebuilt at the end of the cycle and a resize show the pictures without loading any of them again', async ({ page, backend }) => {
    const sim = await backend.start();
    await openHome(page);
    const loads: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/frame/')) loads.push(request.url());
    });
    startPart(sim, [imageRecord(0, 0, [DENT]), imageRecord(1, 0), imageRecord(2, 0), imageRecord(3, 0)]);
    sim.push('cycle_complete', POSITIONS);
    await expect(cameraPictures(page)).toHaveCount(4);
    await expectOutlineEdge(page, DENT.coordinates[0]);
    const picture = (await cameraPictures(page).first().boundingBox())!;
    const count = loads.length;

    await page.setViewportSize({ width: 800, height: 600 });
    await expect.poll(async () => (await cameraPictures(page).first().boundingBox())!.width).toBeLessThan(picture.width * 0.8);
    await expectOutlineEdge(page, DENT.coordinates[0]);
    expect(loads).toHaveLength(count);
    expect(new Set(loads).size).toBe(loads.length);
  });

  test('a picture the image server does not have shows the missing mark over the placeholder, framed by its verdict', async ({ page, backend }) => {
    const sim = await backend.start();
    await openHome(page);
    // The simulator has pictures of slot 0 only: slot 5 answers 404.
    startPart(sim, [imageRecord(0, 0), imageRecord(1, 0), imageRecord(2, 0), imageRecord(3, 5, [DENT])]);
    sim.push('cycle_complete', [POSITIONS[0], [POSITIONS[1][0], { perspective: 3, index: 5 }]]);

    const missing = cells(page).nth(3);
    await expect(missing.getByRole('status')).toHaveText('Bild nicht verfügbar');
    await expect(missing.locator('.picture')).toHaveCount(1);
    expect(await missing.evaluate((el) => getComputedStyle(el).borderTopColor)).toBe(RED);
    await expect(cells(page).getByRole('status')).toHaveCount(1);
    await page.screenshot({ path: test.info().outputPath('missing-picture.png') });
  });

  test('overlays off hide the badges and the station messages, not the outlines and frames; a setup error still asks', async ({ page, backend }) => {
    const sim = await backend.start();
    await openHome(page);
    startPart(sim, [imageRecord(0, 0, [DENT]), imageRecord(1, 0), imageRecord(2, 0), imageRecord(3, 0)]);
    sim.push('cycle_complete', POSITIONS);
    await expect(badges(page)).toHaveText(['Delle']);
    await expect(page.getByRole('status', { name: 'Station status' })).toHaveText('Seriennummer: SN-4711');

    await page.getByRole('button', { name: 'Toggle result overlays' }).click();
    await expect(badges(page)).toHaveCount(0);
    await expect(page.getByRole('status', { name: 'Station status' })).toHaveCount(0);
    await expect(page.locator('polygon')).toHaveCount(1);
    await expect(cells(page).first()).toHaveCSS('border-top-color', RED);
    await expectOutlineEdge(page, DENT.coordinates[0]);
    await page.screenshot({ path: test.info().outputPath('overlays-off.png') });

    sim.push('recording_state', { modus: 'default', state: 'setup_error', message: 'Kamera 2 nicht eingerichtet' });
    await expect(page.getByRole('dialog')).toContainText('Kamera 2 nicht eingerichtet');
  });

  for (const source of ['configuration', 'grid_layout message'] as const) {
    test(`a single-row layout without slice counts from the ${source}: one slot per camera, as configured`, async ({ page, backend }, testInfo) => {
      const layout = { columns: 3, rows: [[2, 0, 1]] };
      const sim = await backend.start({ overrides: { grid_layout: source === 'configuration' ? layout : null } });
      await openHome(page);
      if (source === 'grid_layout message') sim.push('grid_layout', layout);
      startPart(sim, [imageRecord(0, 0), imageRecord(1, 0, [DENT]), imageRecord(2, 0), imageRecord(3, 0)]);
      // The simulator's own part came with a position grid, which would decide the layout.
      sim.push('cycle_complete', null);

      await expect(cameraPictures(page)).toHaveCount(3);
      const shown = await cameraPictures(page).evaluateAll((pictures) => pictures.map((p) => new URL((p as HTMLElement).dataset.src!).pathname));
      expect(shown).toEqual(['/frame/2/0', '/frame/0/0', '/frame/1/0']);
      const frames = await cells(page).evaluateAll((els) => els.map((el) => getComputedStyle(el).borderTopColor));
      expect(frames).toEqual([GREEN, GREEN, RED]);
      const boxes = await cells(page).evaluateAll((els) => els.map((el) => el.getBoundingClientRect().toJSON() as DOMRect));
      const grid = (await page.locator('.grid').boundingBox())!;
      for (const box of boxes) {
        expect(box.y).toBeCloseTo(boxes[0].y, 0);
        expect(box.width).toBeCloseTo((grid.width - 8) / 3, 0);
        expect(box.height).toBeCloseTo(grid.height, 0);
      }
      await expect(page.locator('.grid .row')).toHaveCount(1);
      await page.screenshot({ path: testInfo.outputPath(`single-row-${source.replace(/ /g, '-')}.png`) });
    });
  }

  test('the statistics view replaces the grid in the endless mode only', async ({ page, backend }) => {
    const sim = await backend.start({ mode: 'endless', uiModus: 'PieChart' });
    await openHome(page);
    startPart(sim, [imageRecord(0, 0), imageRecord(1, 0)]);
    await expect(page.locator('[data-view-mode="PieChart"] .pie-chart-view')).toBeVisible();
    await expect(cells(page)).toHaveCount(0);
    await expect(page.locator('.summary')).toHaveCount(0);
    await page.screenshot({ path: test.info().outputPath('statistics.png') });
    await backend.stop();

    const station = await backend.start({ mode: 'default', uiModus: 'PieChart' });
    await station.waitForMessage('config', { timeoutMs: 10_000 });
    await expect(page.locator('[data-view-mode="Waiting"]')).toBeVisible();
    startPart(station, [imageRecord(0, 0), imageRecord(1, 0)]);
    await expect(cells(page)).not.toHaveCount(0);
  });

  for (const { mode, beforeComplete, afterComplete } of [
    { mode: 'endless' as const, beforeComplete: ['Keine Defekte erkannt!'], afterComplete: ['Keine Defekte erkannt!'] },
    { mode: 'conveyor' as const, beforeComplete: [], afterComplete: [] }
  ]) {
    test(`${mode} mode: summary badges ${beforeComplete.length ? 'before the cycle completes' : 'never'}`, async ({ page, backend }) => {
      const sim = await backend.start({ mode });
      await openHome(page);
      startPart(sim, [imageRecord(0, 0), imageRecord(1, 0)]);
      await expect(cells(page)).not.toHaveCount(0);
      await expect(badges(page)).toHaveText(beforeComplete);
      sim.push('cycle_complete', POSITIONS);
      await expect(page.locator('[data-view-mode="Images"]')).toBeVisible();
      await expect(badges(page)).toHaveText(afterComplete);
      await expect(page.locator('.summary')).toHaveCount(mode === 'conveyor' ? 0 : 1);
    });
  }
});

test.describe('station status', () => {
  test('the reset button shows after 10 s of one recording state, new images restart the count, a press sends the reset', async ({ page, backend }) => {
    await page.clock.install();
    const sim = await backend.start();
    await openHome(page);
    // The installed clock still runs with real time; paused, only runFor moves it.
    await page.clock.pauseAt(Date.now() + 1000);
    const reset = page.getByRole('button', { name: 'Reset loop cycle' });
    sim.push('recording_state', { modus: 'default', state: 'recording', message: 'Station 2 wird aufgenommen.' });
    await expect(page.getByRole('status', { name: 'Station status' })).toHaveText('Station 2 wird aufgenommen.');

    await page.clock.runFor(9_000);
    await expect(reset).toBeHidden();
    await page.clock.runFor(1_000);
    await expect(reset).toBeVisible();
    await expect(reset).toHaveText('Aufnahme zurücksetzen');

    sim.push('image_datas', [imageRecord(0, 0)]);
    await expect(reset).toBeHidden();
    await page.clock.runFor(9_900);
    await expect(reset).toBeHidden();
    await page.clock.runFor(100);
    await reset.click();
    await expect(reset).toBeHidden();
    await sim.waitForMessage('reset_loop_cycle');
    await page.screenshot({ path: test.info().outputPath('reset-pressed.png') });
  });

  test('a setup error opens the dialog; a refused confirmation keeps it open with the station’s text, an accepted one closes it', async ({ page, backend, consoleLines }) => {
    const sim = await backend.start();
    await openHome(page);
    const dialog = page.getByRole('dialog');
    const confirm = dialog.getByRole('button', { name: 'BESTÄTIGEN' });

    // Reported without the station being in that state: the station refuses the confirmation.
    sim.push('recording_state', { modus: 'default', state: 'setup_error', message: '<p>Kamera 2 <b>nicht</b> eingerichtet</p><img src=x onerror="window.pwned=1">' });
    await expect(dialog).toContainText('Kamera 2 nicht eingerichtet');
    await expect(dialog.locator('b')).toHaveText('nicht');
    await expect(page.getByText('Die Anwendung wird neu gestartet...')).toBeVisible();
    await page.screenshot({ path: test.info().outputPath('setup-error.png') });
    await confirm.click();
    await expect(dialog.getByRole('alert')).toHaveText('Das Backend hat abgelehnt: Kein Einrichtungsfehler zu bestätigen');
    await expect(dialog.getByRole('alert')).toBeInViewport();
    expect(consoleLines.some((line) => line.includes('Failed to confirm loop setup error:'))).toBe(true);
    await page.screenshot({ path: test.info().outputPath('setup-error-refused.png') });
    expect(await page.evaluate(() => (window as unknown as { pwned?: number }).pwned)).toBeUndefined();

    sim.station.setRecordingState('default', { state: 'setup_error', message: 'Kamera 2 nicht eingerichtet' });
    await confirm.click();
    await sim.waitForMessage('confirm_loop_setup_error', { predicate: () => true });
    await expect(dialog).toBeHidden();

    sim.station.setRecordingState('default', { state: 'setup_error', message: 'Kamera 3 nicht eingerichtet' });
    await expect(dialog).toContainText('Kamera 3 nicht eingerichtet');
  });
});

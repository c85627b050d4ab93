import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';
import { barLinesIn, CAMERA_PICTURES, fullHeaderStation as station, LONG_INFO, PANEL_SIZES as SIZES } from '../support/panels.ts';
import { openMenu } from '../support/shell.ts';
import { swipeUp } from '../support/touch.ts';

const EXTERNAL_LOCK = 'Die Benutzeroberfläche wird von einer externen Instanz gesteuert';
type Box = { x: number; y: number; width: number; height: number };

const barLines = (page: Page): Promise<number> => page.locator('footer').evaluate(barLinesIn);

const box = async (page: Page, selector: string): Promise<Box> => (await page.locator(selector).first().boundingBox())!;
const boxes = (page: Page, selector: string): Promise<Box[]> =>
  page.locator(selector).evaluateAll((elements) => elements.map((e) => e.getBoundingClientRect().toJSON() as Box));

/** Every picture drawn at least 110 px high, between the header and the status bar. */
async function expectPicturesShown(page: Page, size: { width: number }): Promise<void> {
  const [header, bar, pictures] = await Promise.all([box(page, 'header'), box(page, 'footer'), boxes(page, CAMERA_PICTURES)]);
  expect(pictures).toHaveLength(4);
  for (const picture of pictures) {
    expect(picture.height, `${size.width} px: ${JSON.stringify(picture)}`).toBeGreaterThanOrEqual(110);
    expect(picture.y).toBeGreaterThanOrEqual(header.y + header.height);
    expect(picture.y + picture.height).toBeLessThanOrEqual(bar.y);
  }
}

test.describe('panel sizes', () => {
  for (const size of SIZES) {
    test(`${size.width} x ${size.height}: one header row, pictures, a reachable menu and a bar of two lines at most`, async ({ page, backend }, testInfo) => {
      await page.setViewportSize(size);
      const sim = await backend.start(station);
      await page.goto('/');
      await expect(page).toHaveURL(/\/home$/);
      sim.sendPart();
      sim.station.setInfoText(LONG_INFO);
      await expect(page.locator(CAMERA_PICTURES)).toHaveCount(4);

      // The header: one row of 96 px holding every control, on the screen.
      const header = await box(page, 'header');
      expect(header.height).toBe(96);
      const controls = page.locator('header').locator('img.logo, [aria-haspopup="listbox"], button[aria-label]');
      await expect(controls).toHaveCount(5);
      for (const control of await boxes(page, 'header img.logo, header [aria-haspopup="listbox"], header button[aria-label]')) {
        expect(control.y).toBeGreaterThanOrEqual(0);
        expect(control.y + control.height).toBeLessThanOrEqual(96);
        expect(control.x + control.width).toBeLessThanOrEqual(size.width - 24);
      }
      await expectPicturesShown(page, size);
      expect(await barLines(page)).toBeLessThanOrEqual(2);
      await page.screenshot({ path: testInfo.outputPath(`home-${size.width}.png`) });

      // The last menu item answers a tap on its label, whatever the screen's height; the version line lies over no item.
      const panel = await openMenu(page);
      const [version, menu] = await Promise.all([box(page, 'aside .version'), box(page, 'aside nav')]);
      for (const item of await boxes(page, 'aside nav li button')) {
        expect(Math.min(item.y + item.height, menu.y + menu.height)).toBeLessThanOrEqual(version.y + 0.5);
      }
      // Taller than its box on the smallest panel, the menu follows a finger's swipe to its end.
      const nav = page.locator('aside nav');
      const overflowing = await nav.evaluate((element) => element.scrollHeight > element.clientHeight + 1);
      expect(overflowing || size.height > 480, 'the menu is taller than the 800 x 480 screen').toBe(true);
      if (overflowing) {
        // Swiped again where a swipe did not take (the panel may still be sliding in on a busy machine), as a finger would.
        await expect
          .poll(async () => {
            await swipeUp(page, await box(page, 'aside nav'));
            return nav.evaluate((element) => element.scrollHeight - element.clientHeight - element.scrollTop);
          })
          .toBeLessThan(1);
      }
      await panel.getByText('Neustart-Optionen', { exact: true }).tap();
      const restart = page.getByRole('dialog', { name: 'Welche Aktion wollen Sie durchführen?' });
      await expect(restart).toBeVisible();
      await restart.getByRole('button', { name: 'Close' }).tap();
      await expect(restart).toHaveCount(0);
      await expect(page.locator('aside')).toHaveCount(0);

      // Locked from outside and offline: the bar keeps to two lines with the view-only text, the chip, the
      // explanation and the info text; the pictures keep their room.
      sim.station.setOnline(false);
      sim.station.setScreenLocked(true);
      const bar = page.locator('footer');
      await bar.getByRole('button', { name: 'Unlock' }).tap();
      await expect(bar.getByText(EXTERNAL_LOCK)).toBeAttached();
      await expect(bar.getByText(/^Getrennt von Quorin AI Cloud/)).toBeAttached();
      await expect.poll(() => barLines(page)).toBeLessThanOrEqual(2);
      await expectPicturesShown(page, size);
      await page.screenshot({ path: testInfo.outputPath(`home-locked-offline-${size.width}.png`) });

      // A text cut short is shown whole on a tap, until the next press.
      const info = bar.getByRole('button', { name: LONG_INFO });
      if (await info.evaluate((element) => element.scrollWidth > element.clientWidth + 1)) {
        await info.tap();
        await expect(page.locator('.whole')).toHaveText(LONG_INFO);
        const whole = await box(page, '.whole');
        expect(whole.x).toBeGreaterThanOrEqual(0);
        expect(whole.x + whole.width).toBeLessThanOrEqual(size.width);
        expect(whole.y + whole.height).toBeLessThanOrEqual((await bar.boundingBox())!.y);
        await page.screenshot({ path: testInfo.outputPath(`info-whole-${size.width}.png`) });
        await page.locator('header img.logo').tap();
        await expect(page.locator('.whole')).toHaveCount(0);
      } else {
        expect(size.width, 'the long info text is cut on the smallest panel').toBeGreaterThan(800);
      }
    });

    test(`${size.width} x ${size.height}: locked and offline, the reset button stands whole in the content area and takes a tap`, async ({ page, backend }) => {
      await page.setViewportSize(size);
      await page.clock.install();
      const sim = await backend.start({ ...station, locked: true });
      await page.goto('/');
      await expect(page).toHaveURL(/\/home$/);
      await page.clock.pauseAt(Date.now() + 1000);
      sim.sendPart();
      sim.station.setOnline(false);
      sim.station.setInfoText(LONG_INFO);
      await expect(page.locator(CAMERA_PICTURES)).toHaveCount(4);
      sim.push('recording_state', { modus: 'default', state: 'recording', message: 'Station 2 wird aufgenommen.' });
      await expect(page.getByRole('status', { name: 'Station status' })).toHaveText('Station 2 wird aufgenommen.');
      await page.clock.runFor(10_000);
      const reset = page.getByRole('button', { name: 'Reset loop cycle' });
      await expect(reset).toBeVisible();

      const [content, button, message] = await Promise.all([box(page, 'main'), reset.boundingBox(), page.getByRole('status', { name: 'Station status' }).boundingBox()]);
      for (const part of [button!, message!]) {
        expect(part.y).toBeGreaterThanOrEqual(content.y);
        expect(part.y + part.height).toBeLessThanOrEqual(content.y + content.height);
      }
      expect(await barLines(page)).toBeLessThanOrEqual(2);
      await expectPicturesShown(page, size);
      // Drawn 40 px high; a tap 21 px below its centre still hits it.
      await reset.tap({ position: { x: button!.width / 2, y: button!.height / 2 + 21 } });
      await sim.waitForMessage('reset_loop_cycle');
    });

    test(`${size.width} x ${size.height}: the statistics, offline and locked, keep a pie of 200 px at least`, async ({ page, backend }, testInfo) => {
      await page.setViewportSize(size);
      const sim = await backend.start({ mode: 'endless', uiModus: 'PieChart', pieChart: 'parts', locked: true });
      await page.goto('/');
      await expect(page).toHaveURL(/\/home$/);
      sim.station.setOnline(false);
      sim.station.setInfoText(LONG_INFO);
      sim.station.setRecordingState('endless', { state: 'missing_images', message: 'Kamera 2 liefert keine Bilder.' });
      for (const label of ['OK', 'OK', 'OK', 'Kratzer']) sim.push('pie_chart_part', { counts: { [label]: 1 }, timestamp: Date.now() / 1000 });
      const pie = page.getByRole('img', { name: 'Fehlerverteilung' });
      await expect(pie).toBeVisible();
      await expect.poll(async () => (await pie.boundingBox())!.width).toBeGreaterThanOrEqual(200);
      const chart = (await pie.boundingBox())!;
      expect(chart.height).toBe(chart.width);
      // The window choice and the station's message stay on screen beside the pie, each whole.
      const choice = (await page.getByRole('button', { name: 'Letzten 10 Teile' }).boundingBox())!;
      const message = (await page.getByRole('status', { name: 'Station status' }).boundingBox())!;
      for (const part of [choice, message]) {
        expect(part.x + part.width).toBeLessThanOrEqual(size.width);
        expect(part.y + part.height).toBeLessThanOrEqual((await box(page, 'footer')).y);
      }
      expect(choice.y + choice.height <= message.y || message.y + message.height <= choice.y).toBe(true);
      expect(await barLines(page)).toBeLessThanOrEqual(2);
      await page.screenshot({ path: testInfo.outputPath(`statistics-${size.width}.png`) });
    });
  }
});

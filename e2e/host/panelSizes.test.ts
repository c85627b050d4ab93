// The home page at the three panel sizes in the real engine, which wraps text differently from Chromium:
// one header row of 96 px with every control, four pictures at least 110 px high, a status bar of two
// lines at most (also locked from outside and offline at 800 x 480), the last menu item reachable and
// never under the version line, and the statistics' pie at least 200 px across at 800 x 480. The
// WebDriver test build against the simulator; screenshots go to out/host-shots/, figures to the log.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import type { WebDriver } from 'selenium-webdriver';
import { barLinesIn, CAMERA_PICTURES, fullHeaderStation, LONG_INFO, PANEL_SIZES, webDriverScript } from '../support/panels.ts';
import { boxes, DrivenStation, shots } from './drivenStation.ts';
import { waitFor } from './harness.ts';

const DRIVER_PORT = 4449;

describe('panel sizes in terminal-app', { concurrency: false }, () => {
  const stations = new DrivenStation(DRIVER_PORT);
  const open = stations.open.bind(stations);
  afterEach(() => stations.close());
  const barLines = (session: WebDriver) =>
    session.executeScript<number>(webDriverScript(barLinesIn), session.findElement({ css: 'footer' }));

  /** Header, pictures and status bar as the operator sees them; the figures are logged. */
  async function assertFrame(session: WebDriver, size: { width: number; height: number }, what: string): Promise<void> {
    const [header] = await boxes(session, 'header');
    const [bar] = await boxes(session, 'footer');
    const pictures = await boxes(session, CAMERA_PICTURES);
    const lines = await barLines(session);
    console.log(
      `${size.width} x ${size.height} ${what}: header ${header.height} px, pictures ${pictures.map((p) => `${Math.round(p.width)} x ${Math.round(p.height)}`).join(', ')}, status bar ${bar.height} px in ${lines} lines`
    );
    assert.equal(header.height, 96);
    const controls = await boxes(session, 'header img.logo, header [aria-haspopup="listbox"], header button[aria-label]');
    assert.equal(controls.length, 5);
    for (const control of controls) assert.ok(control.y >= 0 && control.y + control.height <= 96 && control.x + control.width <= size.width - 24, JSON.stringify(control));
    assert.equal(pictures.length, 4);
    for (const picture of pictures) {
      assert.ok(picture.height >= 110, `picture ${JSON.stringify(picture)}`);
      assert.ok(picture.y >= header.height && picture.y + picture.height <= bar.y, `picture between header and bar: ${JSON.stringify(picture)}`);
    }
    assert.ok(lines <= 2, `${lines} lines in the status bar`);
  }

  for (const size of PANEL_SIZES) {
    test(`${size.width} x ${size.height}: the home page, its menu, and locked and offline on the smallest panel`, async () => {
      const { station, driver } = await open(`${size.width}x${size.height}`, fullHeaderStation);
      station.sim.sendPart();
      station.sim.station.setInfoText(LONG_INFO);
      await driver.wait(async () => (await boxes(driver, CAMERA_PICTURES)).length === 4, 15_000);
      await delay(500);
      await assertFrame(driver, size, 'unlocked');
      await station.screenshot(`${shots}/panel-home-${size.width}.png`);

      // The menu: the last item's label takes a click where it is drawn, above the version line.
      await driver.executeScript(`document.querySelector('header button[aria-label="Toggle sidebar"]').click();`);
      await driver.wait(async () => (await boxes(driver, 'aside .version')).length === 1, 10_000);
      await delay(500);
      const [version] = await boxes(driver, 'aside .version');
      const [menu] = await boxes(driver, 'aside nav');
      for (const item of await boxes(driver, 'aside nav li button')) {
        assert.ok(Math.min(item.y + item.height, menu.y + menu.height) <= version.y + 0.5, `item ${JSON.stringify(item)} clear of the version line`);
      }
      await station.screenshot(`${shots}/panel-menu-${size.width}.png`);
      const hit = await driver.executeScript<string>(`
        const label = [...document.querySelectorAll('aside nav li button')].at(-1).querySelector('.label');
        label.scrollIntoView({ block: 'nearest' });
        const r = label.getBoundingClientRect();
        return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest('li button')?.textContent.trim() ?? '';`);
      assert.equal(hit, 'Neustart-Optionen');
      const [label] = await boxes(driver, 'aside nav ul:last-child > li:last-child .label');
      // The automation session's pointer: a view under automation takes no input from the window system.
      await driver.actions().move({ x: Math.round(label.x + label.width / 2), y: Math.round(label.y + label.height / 2), origin: 'viewport' }).click().perform();
      await waitFor('the restart options dialog', 10_000, async () => (await boxes(driver, '[aria-labelledby="restart-options-title"]')).length === 1);
      await delay(300);
      await station.screenshot(`${shots}/panel-restart-options-${size.width}.png`);

      if (size.width === 800) {
        await driver.executeScript(`document.querySelector('[aria-labelledby="restart-options-title"] button[aria-label="Close"]').click();`);
        station.sim.station.setOnline(false);
        station.sim.station.setScreenLocked(true);
        await driver.wait(async () => (await boxes(driver, 'footer button[aria-label="Unlock"]')).length === 1, 10_000);
        await driver.executeScript(`document.querySelector('footer button[aria-label="Unlock"]').click();`);
        await driver.wait(async () => (await boxes(driver, 'footer .unlock-error')).length === 1, 10_000);
        await delay(500);
        await assertFrame(driver, size, 'locked from outside, offline');
        await station.screenshot(`${shots}/panel-home-${size.width}-locked.png`);

        // The info text, cut to a few letters here, shown whole on a click.
        const [info] = await boxes(driver, 'footer .info');
        await driver.actions().move({ x: Math.round(info.x + info.width / 2), y: Math.round(info.y + info.height / 2), origin: 'viewport' }).click().perform();
        await driver.wait(async () => (await driver.executeScript<string | null>(`return document.querySelector('.whole')?.textContent ?? null;`)) === LONG_INFO, 10_000);
        const [whole] = await boxes(driver, '.whole');
        const [bar] = await boxes(driver, 'footer');
        assert.ok(whole.x >= 0 && whole.x + whole.width <= size.width && whole.y + whole.height <= bar.y, JSON.stringify(whole));
        await delay(300);
        await station.screenshot(`${shots}/panel-info-whole-${size.width}.png`);
      }
    });
  }

  test('800 x 480: the statistics, offline and locked, keep a pie of 200 px at least', async () => {
    const size = PANEL_SIZES[0];
    const { station, driver } = await open(`${size.width}x${size.height}`, { mode: 'endless', uiModus: 'PieChart', pieChart: 'parts', locked: true });
    station.sim.station.setOnline(false);
    station.sim.station.setInfoText(LONG_INFO);
    station.sim.station.setRecordingState('endless', { state: 'missing_images', message: 'Kamera 2 liefert keine Bilder.' });
    for (const label of ['OK', 'OK', 'OK', 'Kratzer']) station.sim.push('pie_chart_part', { counts: { [label]: 1 }, timestamp: Date.now() / 1000 });
    await driver.wait(async () => (await boxes(driver, 'svg.pie path')).length === 2, 15_000);
    await delay(500);
    const [pie] = await boxes(driver, 'svg.pie');
    const lines = await barLines(driver);
    console.log(`${size.width} x ${size.height} statistics, locked and offline: pie ${pie.width} x ${pie.height} px, status bar in ${lines} lines`);
    assert.ok(pie.width >= 200 && pie.height === pie.width, JSON.stringify(pie));
    assert.ok(lines <= 2);
    await station.screenshot(`${shots}/panel-statistics-${size.width}.png`);
  });
});

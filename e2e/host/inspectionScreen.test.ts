// The inspection screen as a station configures it, in the real engine: a single-row grid layout
// without slice counts, the header with a long product type name at 1280 x 800 and 1024 x 768, and a
// statistics legend of about twenty classes scrolled to its end with the mouse wheel (Xvfb has no
// touch device). The WebDriver test build against the simulator; screenshots go to out/host-shots/.
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import type { WebDriver } from 'selenium-webdriver';
import { MANY_CLASSES as CLASSES } from '../support/inspection.ts';
import { boxes, DrivenStation, shots } from './drivenStation.ts';
import { waitFor } from './harness.ts';

const DRIVER_PORT = 4448;
const LONG = 'Gehäusedeckel Aluminium eloxiert, Variante Nord 2B';

describe('inspection screen in terminal-app', { concurrency: false }, () => {
  const stations = new DrivenStation(DRIVER_PORT);
  const open = stations.open.bind(stations);
  after(() => stations.close());

  /** The header's controls stand side by side inside its one row of 96 px, within the screen. */
  async function assertHeaderOnOneLine(session: WebDriver, width: number): Promise<void> {
    const [header] = await boxes(session, 'header');
    assert.equal(header.height, 96);
    const controls = await boxes(session, 'header > img, header [aria-haspopup="listbox"], header button[aria-label]');
    assert.equal(controls.length, 5);
    for (const [index, box] of controls.entries()) {
      assert.ok(box.y >= 0 && box.y + box.height <= 96, `control ${index} inside the row: ${JSON.stringify(box)}`);
      if (index > 0) assert.ok(box.x >= controls[index - 1].x + controls[index - 1].width, `control ${index} right of the one before`);
    }
    assert.ok(controls[4].x + controls[4].width <= width - 24);
    const cut = await session.executeScript<boolean>(
      `const label = document.querySelector('header [aria-haspopup="listbox"] span'); return label.scrollWidth > label.clientWidth;`
    );
    assert.equal(cut, true, 'the long name is cut with an ellipsis');
  }

  const longNamedStation = {
    overrides: {
      product_types: [LONG, 'Gehäuse G-200', 'Deckel D-50'],
      current_product_type: LONG,
      user_input_field_config: { charge: { Name: 'Charge', Type: 'text' } },
      grid_layout: { columns: 3, rows: [[2, 0, 1]] }
    }
  };

  test('at 1280 x 800: the header keeps one line, and a single-row layout shows the three cameras it names', async () => {
    const { station, driver } = await open('1280x800', longNamedStation);
    await assertHeaderOnOneLine(driver, 1280);

    station.sim.sendPart({ defectRate: 0 });
    // Without the simulator's position grid the configured layout decides.
    station.sim.push('cycle_complete', null);
    // Until its camera picture is in, a cell shows the placeholder logo.
    await driver.wait(async () => (await boxes(driver, '.picture[data-src*="/frame/"]')).length === 3, 15_000);
    const shown = await driver.executeScript<string[]>(
      `return [...document.querySelectorAll('.picture[data-src*="/frame/"]')].map((p) => new URL(p.dataset.src).pathname.split('/').slice(2, 4).join('/'));`
    );
    assert.deepEqual(shown, ['2/0', '0/0', '1/0']);
    const cells = await boxes(driver, '[data-verdict]');
    assert.equal(cells.length, 3);
    for (const cell of cells) assert.ok(Math.abs(cell.y - cells[0].y) < 1 && Math.abs(cell.width - cells[0].width) < 1);
    await delay(300);
    await station.screenshot(`${shots}/inspection-single-row-header-1280.png`);

    await driver.executeScript(`document.querySelector('header [aria-haspopup="listbox"]').click();`);
    await driver.wait(async () => (await boxes(driver, '[role="option"]')).length === 3, 10_000);
    const [entry] = await boxes(driver, '[role="option"]');
    assert.ok(entry.x + entry.width <= 1280);
    await delay(300);
    await station.screenshot(`${shots}/header-1280-open.png`);
    await stations.close();
  });

  test('at 1024 x 768: the header keeps one line with a long name', async () => {
    const { station, driver } = await open('1024x768', longNamedStation);
    await assertHeaderOnOneLine(driver, 1024);
    await delay(300);
    await station.screenshot(`${shots}/header-1024.png`);
    await stations.close();
  });

  test('a legend of about twenty classes scrolls inside the chart area to its last row, "OK" first', async () => {
    const { station, driver } = await open('1280x800', { mode: 'endless', uiModus: 'PieChart', pieChart: 'parts' });
    station.sim.push('pie_chart_part', { counts: { OK: 2, ...Object.fromEntries(CLASSES.map((name) => [name, 1])) }, timestamp: Date.now() / 1000 });
    await driver.wait(async () => (await boxes(driver, '.legend li')).length === CLASSES.length + 1, 15_000);
    const first = await driver.executeScript<string>(`return document.querySelector('.legend li').textContent.replace(/\\s+/g, ' ').trim();`);
    assert.equal(first, 'OK 2 (9,5%)');
    const [area] = await boxes(driver, '.chart-area');
    const [legend] = await boxes(driver, '.legend');
    assert.ok(legend.y >= area.y - 1 && legend.y + legend.height <= area.y + area.height + 1, 'the legend stays inside the chart area');
    await delay(300);
    await station.screenshot(`${shots}/legend-top.png`);

    // The wheel over the legend, as the window's pointer input: the window fills the screen at scale 1.
    const x = Math.round(legend.x + legend.width / 2);
    const y = Math.round(legend.y + legend.height / 2);
    await station.run('xdotool', ['mousemove', String(x), String(y), 'click', '--repeat', '30', '--delay', '30', '5']);
    const lastInView = async () => {
      const rows = await boxes(driver, '.legend li');
      const last = rows[rows.length - 1];
      return last.y >= legend.y - 1 && last.y + last.height <= legend.y + legend.height + 1;
    };
    await waitFor('the legend to scroll to its last row', 10_000, lastInView);
    await delay(300);
    await station.screenshot(`${shots}/legend-end.png`);
    await stations.close();
  });
});

// The field being typed stays above the on-screen keyboard in the real engine: the unlock dialog on the
// smallest panel (with its error), and the last of many metadata fields on the usual one. The WebDriver
// test build against the simulator; screenshots go to out/host-shots/.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { By, Key, until, type WebDriver } from 'selenium-webdriver';
import type { SimulatorSettings, UserInputField } from '../../sim/src/index.ts';
import { automationBinary, repoRoot, requireBinary, startStation, waitFor, type Station } from './harness.ts';

const DRIVER_PORT = 4451;
const shots = join(repoRoot, 'out/host-shots');

type Box = { top: number; bottom: number };

describe('the field being typed in terminal-app', { concurrency: false }, () => {
  let station: Station | null = null;
  let driver: WebDriver | null = null;

  async function open(screen: `${number}x${number}`, simulator: Partial<SimulatorSettings>, fields?: Record<string, UserInputField>) {
    await requireBinary(automationBinary);
    mkdirSync(shots, { recursive: true });
    station = await startStation({ screen, simulator });
    if (fields) station.sim.station.state.inputFields = fields;
    ({ session: driver } = await station.startDriven(DRIVER_PORT));
    await driver.wait(until.urlIs('terminal://localhost/home'), 30_000);
    return { station, driver };
  }

  afterEach(async () => {
    await driver?.quit().catch(() => {});
    await station?.stop();
    driver = null;
    station = null;
  });

  const box = (session: WebDriver, selector: string) =>
    session.executeScript<Box | null>(
      `const e = document.querySelector(arguments[0]); if (!e) return null; const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom };`,
      selector
    );

  /** Waits until the keyboard shows and the dialog has settled; returns the keyboard's top edge. */
  async function keyboardTop(session: WebDriver): Promise<number> {
    await waitFor('the keyboard', 10_000, async () => (await box(session, '.keyboard-panel.shown')) !== null);
    await delay(300);
    return (await box(session, '.keyboard-panel'))!.top;
  }

  /** Each element lies whole between the top of the screen and the top of the dialog's buttons, which lie above the keyboard. */
  async function assertInSight(session: WebDriver, dialog: string, typed: string[], what: string): Promise<void> {
    const top = await keyboardTop(session);
    const buttons = (await session.executeScript<Box[]>(
      `return [...document.querySelectorAll(arguments[0] + ' .footer button')].map((e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; });`,
      dialog
    ))!;
    assert.ok(buttons.length > 0, 'the dialog has its buttons');
    const buttonsTop = Math.min(...buttons.map((button) => button.top));
    for (const button of buttons) assert.ok(button.top >= 0 && button.bottom <= top, `${what}: button ${JSON.stringify(button)} above the keyboard at ${top}`);
    for (const selector of typed) {
      const found = await box(session, selector);
      assert.ok(found, `${what}: ${selector} drawn`);
      console.log(`${what}: ${selector} at ${Math.round(found.top)}..${Math.round(found.bottom)} px, buttons from ${Math.round(buttonsTop)} px, keyboard from ${Math.round(top)} px`);
      assert.ok(found.top >= 0 && found.bottom <= buttonsTop, `${what}: ${selector} ${JSON.stringify(found)} between the screen's top and the buttons at ${buttonsTop}`);
    }
  }

  test('800 x 480: the unlock dialog keeps its password field, its error and its buttons above the keyboard', async () => {
    const { station, driver } = await open('800x480', { locked: true, password: 'geheim' });
    const dialog = '[aria-labelledby="unlock-title"]';
    await driver.executeScript(`document.querySelector('footer button[aria-label="Unlock"]').click();`);
    await assertInSight(driver, dialog, ['#password-input'], 'unlock, opened');
    await station.screenshot(`${shots}/unlock-keyboard-800.png`);

    const field = await driver.findElement(By.css('#password-input'));
    await field.sendKeys('falsch', Key.ENTER);
    await driver.wait(until.elementLocated(By.css(`${dialog} [role="alert"]`)), 10_000);
    await field.click();
    await assertInSight(driver, dialog, ['#password-input', `${dialog} [role="alert"]`], 'unlock, after a wrong password');
    await station.screenshot(`${shots}/unlock-keyboard-error-800.png`);
  });

  test('1280 x 800: the last of many metadata fields, tapped, is typed in sight above the keyboard', async () => {
    const fields = Object.fromEntries(
      Array.from({ length: 14 }, (_, index): [string, UserInputField] => [`note_${index + 1}`, { Name: `Notiz ${index + 1}`, Type: 'text', Default: '' }])
    );
    const { station, driver } = await open('1280x800', {}, fields);
    await driver.findElement(By.css('header button[aria-label="Open metadata"]')).click();
    const dialog = '[aria-labelledby="metadata-modal-title"]';
    await driver.wait(until.elementLocated(By.css(dialog)), 10_000);
    const last = await driver.findElement(By.css('#metadata-field-13'));
    await last.click();
    await assertInSight(driver, dialog, ['#metadata-field-13'], 'metadata, last field');
    await last.sendKeys('Charge 7');
    assert.equal(await last.getAttribute('value'), 'Charge 7');
    await assertInSight(driver, dialog, ['#metadata-field-13'], 'metadata, last field typed');
    await station.screenshot(`${shots}/metadata-last-field-keyboard-1280.png`);
  });
});

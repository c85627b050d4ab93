// The operator's way out of the dialogs in the real engine: a refused computer restart gives the dialog
// back, a station error card is read and acknowledged over a modal popup, and the double Escape
// relaunches while a busy dialog is open. The WebDriver test build against the simulator; the keys
// come from xdotool, as from a keyboard at the station. Screenshots go to out/host-shots/.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { By, until, type WebDriver } from 'selenium-webdriver';
import type { Simulator } from '../../sim/src/index.ts';
import { webDriverScript } from '../support/panels.ts';
import { untilSettled } from '../support/settled.ts';
import { GroupProcess, automationBinary, repoRoot, requireBinary, startStation, waitFor, type Station } from './harness.ts';

const DRIVER_PORT = 4446;
const shots = join(repoRoot, 'out/host-shots');
const RESTART_DIALOG = '[aria-labelledby="restart-options-title"]';
const CARD = '[aria-labelledby="error-landing-title"]';

describe('operator dialogs in terminal-app', { concurrency: false }, () => {
  const scratch = mkdtempSync(join(tmpdir(), 'operator-dialogs-'));
  const marker = join(scratch, 'relaunched');
  const appImage = join(scratch, 'app.AppImage');
  let station: Station;
  let sim: Simulator;
  let driverProcess: GroupProcess;
  let driver: WebDriver;

  before(async () => {
    await requireBinary(automationBinary);
    mkdirSync(shots, { recursive: true });
    writeFileSync(appImage, `#!/bin/sh\ntouch '${marker}'\n`, { mode: 0o755 });
    station = await startStation();
    sim = station.sim;
    ({ driver: driverProcess, session: driver } = await station.startDriven(DRIVER_PORT, { env: { APPIMAGE: appImage } }));
    await driver.wait(until.urlIs('terminal://localhost/home'), 30_000);
  });

  after(async () => {
    await driver?.quit().catch(() => {});
    await station?.stop();
  });

  /** Whether a press at the middle of the element found by `selector` lands on it (or inside it). */
  const pressLandsOn = (selector: string) =>
    driver.executeScript<boolean>(
      `const target = document.querySelector(arguments[0]);
       const box = target.getBoundingClientRect();
       const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
       return !!hit && target.contains(hit);`,
      selector
    );

  async function openRestartOptions(): Promise<void> {
    await driver.findElement(By.css('[aria-label="Toggle sidebar"]')).click();
    const item = await driver.wait(until.elementLocated(By.xpath('//aside//button[starts-with(normalize-space(), "Neustart-Optionen")]')), 10_000);
    // The panel slides in; a press lands once it has stopped.
    await driver.executeScript(webDriverScript(untilSettled), driver.findElement(By.css('aside')));
    await item.click();
    await driver.wait(until.elementLocated(By.css(RESTART_DIALOG)), 10_000);
    await driver.wait(async () => (await driver.findElements(By.css('aside'))).length === 0, 10_000);
  }

  const restartPcButton = () => driver.findElements(By.css(`${RESTART_DIALOG} .row button`)).then((buttons) => buttons[1]);

  test('a refused computer restart gives the dialog back at once with the station’s text', async () => {
    sim.answer('restart_pc', { error: 'Linie läuft noch' }, { times: 1 });
    await openRestartOptions();
    await (await restartPcButton()).click();
    const alert = await driver.wait(until.elementLocated(By.css(`${RESTART_DIALOG} [role="alert"]`)), 10_000);
    assert.equal(await alert.getText(), 'Das Backend hat abgelehnt: Linie läuft noch');
    const labels = await driver.executeScript<Array<[string, boolean]>>(
      `return [...document.querySelectorAll(arguments[0] + ' button')].map((b) => [b.textContent.trim() || b.getAttribute('aria-label'), b.disabled]);`,
      RESTART_DIALOG
    );
    assert.deepEqual(labels, [['Close', false], ['Neu starten', false], ['Neu starten', false], ['Ausschalten', false]]);
    await station.screenshot(`${shots}/restart-refused.png`);
  });

  test('over a modal popup the error card is read and acknowledged by a press on its button', async () => {
    await driver.findElement(By.css(`${RESTART_DIALOG} button[aria-label="Close"]`)).click();
    await driver.wait(async () => (await driver.findElements(By.css(RESTART_DIALOG))).length === 0, 10_000);
    // Taller than the card, so that the picture shows the popup behind it.
    const steps = ['Linie anhalten.', 'Schutztür öffnen.', 'Teil entnehmen.', 'Teil in die Kiste legen.', 'Kamera prüfen.', 'Schutztür schließen.', 'Linie starten.'];
    sim.station.showPopup({ message: `<p>Bitte Teil entnehmen.</p><ol>${steps.map((step) => `<li>${step}</li>`).join('')}</ol><p>Danach meldet sich die Station von selbst.</p>`, is_modal: true });
    await driver.wait(until.elementLocated(By.xpath('//*[@role="dialog"]//p[text()="Bitte Teil entnehmen."]')), 10_000);
    sim.station.showErrorPage({ title: 'SPS-Verbindungsfehler', code: 17, message: '<p>Die SPS antwortet nicht.</p>' });
    const card = await driver.wait(until.elementLocated(By.css(CARD)), 10_000);
    // Let the card be drawn before the picture is taken.
    await delay(300);
    await station.screenshot(`${shots}/error-card-over-modal-popup.png`);
    assert.equal(await pressLandsOn(`${CARD} h1`), true);
    assert.equal(await pressLandsOn(`${CARD} button`), true);

    await card.findElement(By.css('button')).click();
    await sim.waitForMessage('confirm_error_page');
    assert.equal((await driver.findElements(By.css(CARD))).length, 0);
    assert.equal((await driver.findElements(By.xpath('//*[@role="dialog"]//p[text()="Bitte Teil entnehmen."]'))).length, 1);
    sim.station.showPopup(null);
  });

  test('Escape twice relaunches while the restart dialog is busy', async () => {
    sim.answer('restart_pc', 'silent');
    await openRestartOptions();
    await (await restartPcButton()).click();
    await driver.wait(async () => (await (await restartPcButton()).getText()).trim() === 'Neustart...', 10_000);
    // The host is the driver's child: its window is the one of that name on this station's display.
    const window = (await station.run('xdotool', ['search', '--name', '^Quorin AI$'])).trim().split('\n')[0];
    await station.press(window, 'Escape', 'Escape');
    await waitFor('the application image to start', 15_000, () => existsSync(marker));
    assert.match(driverProcess.output, /\[relaunch\] spawning: /);
  });
});

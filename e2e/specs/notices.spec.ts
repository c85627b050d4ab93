import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';
import { ScriptedBackend } from '../support/scriptedBackend.ts';

const CARD = '[aria-labelledby="error-landing-title"]';

/** The home page against a scripted backend that answers "config" with an empty record. */
async function homeOnScriptedBackend(page: Page): Promise<ScriptedBackend> {
  const backend = new ScriptedBackend(page, {});
  await backend.install();
  await page.goto('/');
  await expect(page).toHaveURL(/\/home$/);
  return backend;
}

test.describe('error landing card', () => {
  test('shows over the start page, which keeps working, and is acknowledged', async ({ page }, testInfo) => {
    const backend = new ScriptedBackend(page, null);
    await backend.install();
    await page.goto('/');
    await expect(page.getByText('Konfiguration wird geladen...')).toBeVisible();
    backend.push('error_page', { title: 'Fehler', code: 0, message: '<p>SPS antwortet nicht.</p>' });

    const card = page.locator(CARD);
    await expect(card.getByRole('heading', { level: 1 })).toHaveText('Fehler');
    await expect(card).toHaveCSS('z-index', '55');
    await expect(page.getByText('Konfiguration wird geladen...')).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath('error-over-start.png') });

    await card.getByRole('button', { name: 'Schließen' }).click();
    await expect(card).toHaveCount(0);
    await expect.poll(() => backend.count('confirm_error_page')).toBe(1);
  });

  test('over the home page a newer error replaces the card, the page stays usable, one press acknowledges', async ({ page, backend }, testInfo) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.showErrorPage({ title: 'Alt', code: 7, message: '<p>alt</p>' });
    sim.station.showErrorPage({
      title: 'Fehler',
      code: 42,
      message: '<p>Kamera 2 liefert keine Bilder.</p><p>Bitte prüfen:</p><ul><li>Kabel</li><li>Strom</li></ul><p>Danach neu starten.</p>'
    });

    const card = page.locator(CARD);
    await expect(card.getByRole('heading', { level: 1 })).toHaveText('42 – Fehler');
    await expect(card.getByText('Kamera 2 liefert keine Bilder.')).toBeVisible();
    await expect(card.locator('li').first()).toHaveCSS('list-style-type', 'disc');
    await expect(card.locator('p').nth(1)).toHaveCSS('margin-top', '12px');
    await expect(card.getByText('Danach neu starten.')).toHaveCSS('margin-top', '12px');
    await page.screenshot({ path: testInfo.outputPath('error-over-home.png') });

    const overlays = page.getByRole('button', { name: 'Toggle result overlays' });
    await overlays.click();
    await expect(overlays).toHaveAttribute('aria-pressed', 'false');

    await card.getByRole('button', { name: 'Schließen' }).click();
    await expect(card).toHaveCount(0);
    await sim.waitForMessage('confirm_error_page');
  });

  test('a message longer than the screen scrolls inside the card, whose button stays on screen', async ({ page }) => {
    const backend = await homeOnScriptedBackend(page);
    backend.push('error_page', { title: 'Fehler', message: '<p>Zeile</p>'.repeat(40) });
    const button = page.locator(CARD).getByRole('button', { name: 'Schließen' });
    await expect(button).toBeInViewport({ ratio: 1 });
    await button.click();
    await expect.poll(() => backend.count('confirm_error_page')).toBe(1);
  });

  test('backend HTML with handlers and script links runs nothing and restyles nothing', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.showErrorPage({
      title: 'Fehler',
      message:
        '<p><b>fett</b></p><img src="/nope.png" onerror="window.pwned = true"><a href="javascript:window.pwned = true">Hilfe</a>' +
        '<style>footer { display: none }</style><form><input value="x"></form>'
    });
    const card = page.locator(CARD);
    await expect(card.locator('b')).toHaveText('fett');
    await card.getByText('Hilfe').click();
    await expect(page.locator('footer')).toBeVisible();
    expect(await card.locator('style, form, input, [onerror]').count()).toBe(0);
    expect(await page.evaluate(() => (window as { pwned?: boolean }).pwned)).toBeUndefined();
  });
});

test.describe('popup', () => {
  test('a modal popup ignores Escape and the backdrop and stays after confirm until the backend closes it', async ({ page }, testInfo) => {
    const backend = await homeOnScriptedBackend(page);
    backend.push('popup', { message: '<p>Bitte Teil entnehmen.</p>', is_modal: true, confirm_text: 'Erledigt' });

    const dialog = page.getByRole('dialog');
    await expect(dialog.getByText('Bitte Teil entnehmen.')).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'Close' })).toHaveCount(0);
    await page.screenshot({ path: testInfo.outputPath('popup-modal.png') });
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    await expect(dialog).toBeVisible();

    await dialog.getByRole('button', { name: 'Erledigt' }).click();
    await expect.poll(() => backend.count('confirm_popup')).toBe(1);
    await expect(dialog).toBeVisible();
    backend.push('close_popup');
    await expect(dialog).toHaveCount(0);
  });

  test('a modal popup without confirm text has neither close button nor footer', async ({ page }) => {
    const backend = await homeOnScriptedBackend(page);
    backend.push('popup', { message: 'Nur Hinweis', is_modal: true });
    const dialog = page.getByRole('dialog');
    await expect(dialog.getByText('Nur Hinweis')).toBeVisible();
    await expect(dialog.getByRole('button')).toHaveCount(0);
  });

  test('a dismissible popup closes by Escape, backdrop or close button, telling the backend nothing', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    const dialog = page.getByRole('dialog');
    const closers: Array<() => Promise<void>> = [
      () => page.keyboard.press('Escape'),
      () => page.mouse.click(5, 5),
      () => dialog.getByRole('button', { name: 'Close' }).click()
    ];
    for (const close of closers) {
      sim.station.showPopup({ message: '<p>Hinweis</p>', is_modal: false });
      await expect(dialog.getByText('Hinweis')).toBeVisible();
      await close();
      await expect(dialog).toHaveCount(0);
    }
    expect(sim.messages('confirm_popup')).toHaveLength(0);
  });

  test('a popup confirmed while the backend is gone closes locally with a warning', async ({ page, consoleLines }) => {
    const backend = await homeOnScriptedBackend(page);
    backend.push('popup', { message: 'Weiter?', is_modal: true, confirm_text: 'OK' });
    const dialog = page.getByRole('dialog');
    await expect(dialog).toBeVisible();
    await backend.goAway();
    await dialog.getByRole('button', { name: 'OK' }).click();
    await expect(dialog).toHaveCount(0);
    expect(consoleLines).toContain('[warning] Failed to send confirm_popup: WebSocket not connected');
  });
});

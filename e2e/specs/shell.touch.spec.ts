import { expect, test } from '../support/fixtures.ts';

test.describe('shell by touch', () => {
  test('unlock, the overlays toggle, the error card and a popup all answer taps', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ locked: true, password: 'quorin' });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);

    const overlays = page.getByRole('button', { name: 'Toggle result overlays' });
    await overlays.tap();
    await expect(overlays).toHaveAttribute('aria-pressed', 'false');

    await page.locator('footer').getByRole('button', { name: 'Unlock' }).tap();
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    const field = dialog.locator('#password-input');
    await field.tap();
    await page.keyboard.type('quorin');
    await page.screenshot({ path: testInfo.outputPath('touch-unlock.png') });
    await dialog.getByRole('button', { name: 'BESTÄTIGEN' }).tap();
    await expect(dialog).toHaveCount(0);
    await expect(page.locator('footer').getByText('Nur Ansicht')).toHaveCount(0);

    sim.station.showErrorPage({ title: 'Fehler', code: 3, message: '<p>Licht prüfen</p>' });
    await page.getByRole('dialog', { name: '3 – Fehler' }).getByRole('button', { name: 'Schließen' }).tap();
    await sim.waitForMessage('confirm_error_page');

    sim.station.showPopup({ message: '<p>Hinweis</p>', is_modal: false });
    const popup = page.getByRole('dialog');
    await expect(popup.getByText('Hinweis')).toBeVisible();
    await page.touchscreen.tap(5, 400);
    await expect(popup).toHaveCount(0);
  });
});

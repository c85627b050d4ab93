import { expect, test } from '../support/fixtures.ts';

const WRONG = 'falsch';
const RIGHT = 'quorin';

test.describe('locked chip and unlock dialog', () => {
  test('a wrong password empties the field under the error and a red border; the right one unlocks', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ locked: true, password: RIGHT });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    const bar = page.locator('footer');
    await expect(bar.getByText('Nur Ansicht')).toBeVisible();
    const chip = bar.getByRole('button', { name: 'Unlock' });
    await expect(chip).toHaveCSS('background-color', 'rgb(245, 146, 47)');
    await expect(chip.getByAltText('Lock')).toHaveAttribute('src', '/icons/lock-outline-black.svg');
    await chip.click();

    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    const field = dialog.locator('#password-input');
    await expect(field).toBeFocused();
    await expect(field).toHaveAttribute('type', 'password');
    await field.fill(WRONG);
    await field.press('Enter');
    await expect(dialog.getByRole('alert')).toHaveText('Passwort ist falsch');
    await expect(field).toHaveValue('');
    await expect(field).toHaveCSS('border-top-color', 'rgb(239, 68, 68)');
    await expect(bar.locator('.unlock-error', { hasText: 'Passwort ist falsch' })).toHaveCSS('color', 'rgb(232, 0, 42)');
    await expect(bar.locator('.unlock-error', { hasText: 'Passwort ist falsch' })).toHaveCSS('font-weight', '700');
    await page.screenshot({ path: testInfo.outputPath('unlock-wrong.png') });

    await field.fill(` ${RIGHT}`);
    await dialog.getByRole('button', { name: 'BESTÄTIGEN' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Passwort ist falsch');
    await field.fill(RIGHT);
    await dialog.getByRole('button', { name: 'BESTÄTIGEN' }).click();
    await expect(dialog).toHaveCount(0);
    await expect(chip).toHaveCount(0);
    await expect(bar.getByText('Nur Ansicht')).toHaveCount(0);
    expect(sim.messages('unlock').map((message) => message.payload)).toEqual([WRONG, ` ${RIGHT}`, RIGHT]);
  });

  test('a blank password is ignored while one is required', async ({ page, backend }) => {
    const sim = await backend.start({ locked: true, password: RIGHT });
    await page.goto('/');
    await page.locator('footer').getByRole('button', { name: 'Unlock' }).click();
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    await dialog.locator('#password-input').fill('   ');
    await dialog.getByRole('button', { name: 'BESTÄTIGEN' }).click();
    await dialog.getByRole('button', { name: 'ABBRECHEN' }).click();
    await expect(dialog).toHaveCount(0);
    expect(sim.messages('unlock')).toHaveLength(0);
  });

  test('while the request runs the dialog looks busy, its colours hold under the pointer, and it still closes', async ({ page, backend }, testInfo) => {
    await backend.start({ locked: true, answers: [{ type: 'unlock', answer: 'silent', times: null }] });
    await page.clock.install();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    await page.clock.pauseAt(Date.now() + 60_000);
    await page.locator('footer').getByRole('button', { name: 'Unlock' }).click();
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    const field = dialog.locator('#password-input');
    await field.fill(RIGHT);
    await field.press('Enter');
    const confirm = dialog.getByRole('button', { name: 'Entsperren...' });
    await expect(confirm).toBeDisabled();
    await expect(confirm.locator('svg')).toBeVisible();
    await expect(field).toBeDisabled();
    await expect(dialog.getByRole('button', { name: 'ABBRECHEN' })).toBeDisabled();
    await confirm.hover({ force: true });
    await expect(confirm).toHaveCSS('background-color', 'rgb(119, 104, 215)');
    await expect(confirm).toHaveCSS('cursor', 'not-allowed');
    await page.screenshot({ path: testInfo.outputPath('unlock-busy.png') });
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
  });

  test('an unlock answered after its time-out closes the dialog once it unlocks the station', async ({ page, backend }) => {
    await backend.start({ locked: true, password: RIGHT, answers: [{ type: 'unlock', answer: { delayMs: 2500 }, times: 1 }] });
    await page.clock.install();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    await page.clock.pauseAt(Date.now() + 60_000);
    await page.locator('footer').getByRole('button', { name: 'Unlock' }).click();
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    await dialog.locator('#password-input').fill(RIGHT);
    await dialog.locator('#password-input').press('Enter');
    await page.clock.runFor(3000);
    // The time-out came first: the error shows, and then the station's late answer closes the dialog.
    await expect(dialog.getByRole('alert')).toHaveText('Entsperren fehlgeschlagen');
    await expect(dialog).toHaveCount(0);
    await expect(page.locator('footer').getByText('Nur Ansicht')).toHaveCount(0);
  });

  test('locked from outside, the chip opens nothing and says so next to it', async ({ page, backend }, testInfo) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.setOnline(false);
    sim.station.setScreenLocked(true);
    const bar = page.locator('footer');
    const chip = bar.getByRole('button', { name: 'Unlock' });
    await expect(chip).toHaveCSS('background-color', 'rgb(51, 51, 51)');
    await expect(chip).toHaveCSS('color', 'rgb(255, 255, 255)');
    await expect(chip.getByAltText('Lock')).toHaveAttribute('src', '/icons/lock-outline.svg');
    await chip.click();
    await expect(bar.getByText('Die Benutzeroberfläche wird von einer externen Instanz gesteuert')).toHaveCSS('font-weight', '700');
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await page.screenshot({ path: testInfo.outputPath('externally-locked.png') });
  });

  test('Tab and Shift+Tab stay inside the dialog', async ({ page, backend }) => {
    await backend.start({ locked: true });
    await page.goto('/');
    await page.locator('footer').getByRole('button', { name: 'Unlock' }).click();
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    await expect(dialog.locator('#password-input')).toBeFocused();
    const order = ['ABBRECHEN', 'BESTÄTIGEN', 'Close'];
    for (const name of order) {
      await page.keyboard.press('Tab');
      await expect(dialog.getByRole('button', { name, exact: true })).toBeFocused();
    }
    await page.keyboard.press('Tab');
    await expect(dialog.locator('#password-input')).toBeFocused();
    await page.keyboard.press('Shift+Tab');
    await expect(dialog.getByRole('button', { name: 'Close', exact: true })).toBeFocused();
    await page.keyboard.press('Shift+Tab');
    await expect(dialog.getByRole('button', { name: 'BESTÄTIGEN' })).toBeFocused();
  });
});

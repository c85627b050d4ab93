import type { Page } from '@playwright/test';
import { DEFAULT_PASSWORD } from '../../sim/src/settings.ts';
import { expect, test } from '../support/fixtures.ts';
import { openMenu } from '../support/shell.ts';

const EXTERNAL = 'Die Benutzeroberfläche wird von einer externen Instanz gesteuert';

const menuItem = (page: Page, label: string) => page.locator('aside').getByRole('button', { name: new RegExp(`^${label}`) });

test.describe('sidebar menu', () => {
  test('a locked station greys out its actions; the unlock dialog survives a press inside it', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ locked: true });
    await page.goto('/');
    await openMenu(page);
    for (const label of ['Neues Update installieren', 'Neustart-Optionen']) await expect(menuItem(page, label)).toBeDisabled();
    await expect(page.getByRole('switch')).toBeDisabled();
    const lockItem = menuItem(page, 'Entsperren');
    await expect(lockItem).toBeEnabled();
    await expect(lockItem.getByRole('img')).toHaveAttribute('src', '/icons/lock-open-outline-black.svg');
    await expect(page.locator('aside')).toHaveCSS('width', '440px');
    await page.screenshot({ path: testInfo.outputPath('sidebar-locked.png') });

    await lockItem.click();
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    await expect(dialog).toBeVisible();
    await expect(page.locator('aside')).toBeVisible();
    await page.locator('#password-input').click();
    await expect(page.locator('aside')).toHaveCount(0);
    await expect(dialog).toBeVisible();
    await page.locator('#password-input').fill(DEFAULT_PASSWORD);
    await page.screenshot({ path: testInfo.outputPath('sidebar-unlock-dialog.png') });
    await dialog.getByRole('button', { name: 'BESTÄTIGEN' }).click();
    await expect(dialog).toHaveCount(0);
    await sim.waitForMessage('unlock');

    await openMenu(page);
    await expect(menuItem(page, 'Sperren')).toBeEnabled();
    await expect(menuItem(page, 'Neustart-Optionen')).toBeEnabled();
  });

  test('a station locked from outside shows why the lock item cannot be used', async ({ page, backend }, testInfo) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.setScreenLocked(true);
    await openMenu(page);
    const lockItem = menuItem(page, 'Entsperren');
    await expect(lockItem).toBeDisabled();
    await expect(lockItem).toContainText(EXTERNAL);
    await expect(lockItem).toHaveCSS('opacity', '0.5');
    await page.screenshot({ path: testInfo.outputPath('sidebar-screen-locked.png') });
  });

  test('locking closes the menu; the output switch follows the backend', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ overrides: { framework_version: '4.2.0', model_updated_at: '2025-12-15T07:35:12' } });
    await page.goto('/');
    await openMenu(page);
    await expect(page.locator('aside').getByText('v4.2.0')).toBeVisible();
    await expect(menuItem(page, 'Neues Update installieren')).toContainText('Zuletzt aktualisiert: 15.12.2025, 07:35:12');
    const outputs = page.getByRole('switch');
    await expect(outputs).toHaveAttribute('aria-checked', 'true');
    await page.screenshot({ path: testInfo.outputPath('sidebar-unlocked.png') });
    await outputs.click();
    await sim.waitForMessage('toggle_output_handler');
    await expect(outputs).toHaveAttribute('aria-checked', 'false');
    await expect(outputs).toContainText('Ausgänge aktivieren');
    await expect(page.locator('aside')).toBeVisible();

    await menuItem(page, 'Sperren').click();
    await sim.waitForMessage('lock');
    await expect(page.locator('aside')).toHaveCount(0);
    await expect(page.locator('footer').getByRole('button', { name: 'Unlock' })).toBeVisible();
  });

  test('the application restart waits for a new start stamp, not for a mere reconnect', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ restartDowntimeMs: 600_000 });
    await page.goto('/');
    await openMenu(page);
    await menuItem(page, 'Neustart-Optionen').click();
    const dialog = page.getByRole('dialog', { name: 'Welche Aktion wollen Sie durchführen?' });
    await expect(dialog).toBeVisible();
    await expect(page.locator('aside')).toHaveCount(0);
    await page.screenshot({ path: testInfo.outputPath('restart-options.png') });

    await dialog.getByRole('button', { name: 'Neu starten' }).first().click();
    await sim.waitForMessage('restart_application');
    await expect(dialog.getByRole('button', { name: 'Neustart...' })).toBeDisabled();
    await expect(dialog.getByRole('button', { name: 'Close' })).toBeDisabled();
    await page.screenshot({ path: testInfo.outputPath('restart-options-busy.png') });

    await expect.poll(() => backend.log.some((line) => line.includes('not listening'))).toBe(true);
    sim.clearReceived();
    await sim.restore();
    await sim.waitForMessage('config', { timeoutMs: 10_000 });
    await page.keyboard.press('Escape');
    await expect(dialog.getByRole('button', { name: 'Neustart...' })).toBeDisabled();

    await sim.drop();
    await sim.restore({ restart: true });
    await expect(dialog).toHaveCount(0, { timeout: 15_000 });
  });
});

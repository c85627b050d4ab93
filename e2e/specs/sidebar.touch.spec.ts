import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';
import { untilSettled } from '../support/settled.ts';

async function tapMenuOpen(page: Page) {
  await page.getByRole('button', { name: 'Toggle sidebar' }).tap();
  const panel = page.locator('aside');
  await expect(panel).toBeVisible();
  await panel.evaluate(untilSettled);
  return panel;
}

test.describe('sidebar by touch', () => {
  test('a tap on the dimmer closes the menu and reaches nothing beneath it', async ({ page, backend }, testInfo) => {
    await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    const selector = page.getByRole('button', { name: /Gehäuse G-100/ });
    const box = (await selector.boundingBox())!;
    await tapMenuOpen(page);

    await page.touchscreen.tap(box.x + 20, box.y + box.height / 2);
    await expect(page.locator('aside')).toHaveCount(0);
    await expect(page.getByRole('listbox')).toHaveCount(0);
    await page.screenshot({ path: testInfo.outputPath('touch-dimmer-closed.png') });

    await selector.tap();
    await expect(page.getByRole('listbox')).toBeVisible();
  });

  test('taps inside the unlock dialog opened from the menu close the menu and work', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ locked: true, password: 'quorin' });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    await tapMenuOpen(page);
    await page.locator('aside').getByRole('button', { name: /^Entsperren/ }).tap();
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    await dialog.locator('#password-input').tap();
    await expect(page.locator('aside')).toHaveCount(0);
    await page.keyboard.type('quorin');
    await page.screenshot({ path: testInfo.outputPath('touch-sidebar-unlock.png') });
    await dialog.getByRole('button', { name: 'BESTÄTIGEN' }).tap();
    await sim.waitForMessage('unlock');
    await expect(dialog).toHaveCount(0);
    await expect(page.locator('footer').getByText('Nur Ansicht')).toHaveCount(0);
  });
});

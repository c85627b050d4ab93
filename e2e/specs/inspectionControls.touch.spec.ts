import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';

const key = (page: Page, button: string) => page.locator(`.keyboard-panel [data-skbtn="${button}"]`);

test.describe('inspection controls by touch', () => {
  test('the product type and the metadata dialog, the number typed on the number pad', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ inputs: true });
    await page.goto('/');

    await page.locator('header [aria-haspopup="listbox"]').tap();
    await page.getByRole('option', { name: 'Deckel D-50' }).tap();
    expect((await sim.waitForMessage('product_type')).payload).toBe('Deckel D-50');

    await page.getByRole('button', { name: 'Open metadata' }).tap();
    const dialog = page.getByRole('dialog', { name: 'Tags & Metadaten' });
    await dialog.getByRole('button', { name: 'Frühschicht' }).tap();
    await page.getByRole('option', { name: 'Spätschicht' }).tap();
    await dialog.getByText('Verschmutzung').tap();

    const quantity = dialog.getByLabel('Stückzahl');
    await quantity.tap();
    await expect(page.locator('.keyboard-panel .qrn-keyboard-numpad')).toBeVisible();
    // A whole-number field is offered no decimal point.
    await expect(key(page, '.')).toHaveCount(0);
    await key(page, '{bksp}').tap();
    await key(page, '{bksp}').tap();
    await key(page, '4').tap();
    await key(page, '2').tap();
    await expect(quantity).toHaveValue('42');
    await page.screenshot({ path: testInfo.outputPath('touch-number-pad.png') });
    await key(page, '{close}').tap();
    await expect(page.locator('.keyboard-panel .qrn-keyboard-numpad')).toBeHidden();

    await dialog.getByRole('button', { name: 'Übernehmen' }).tap();
    await expect(dialog).toBeHidden();
    const sent = (await sim.waitForMessage('user_input')).payload as Record<string, unknown>;
    expect([sent.shift, sent.quantity, sent.findings]).toEqual(['late', 42, ['Verschmutzung']]);
  });
});

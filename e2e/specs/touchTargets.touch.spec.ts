import type { Locator } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';

/**
 * Taps `target` 21 px off its centre towards a corner of the 44 x 44 px square a finger may hit, once it
 * stands still; the tap fails unless the target itself is hit there.
 */
async function tapNearCorner(target: Locator, dx: -1 | 1, dy: -1 | 1): Promise<void> {
  const box = (await target.boundingBox())!;
  await target.tap({ position: { x: box.width / 2 + 21 * dx, y: box.height / 2 + 21 * dy }, timeout: 5000 });
}

test.describe('touch targets', () => {
  test('the locked chip and a dialog\'s close button take a tap anywhere within 44 x 44 px of their centre', async ({ page, backend }) => {
    await backend.start({ locked: true });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    const chip = page.locator('footer').getByRole('button', { name: 'Unlock' });
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    // Drawn as before: a small chip.
    await expect(chip).toBeVisible();
    expect((await chip.boundingBox())!.height).toBeLessThan(30);

    for (const [dx, dy] of [[-1, -1], [1, 1]] as const) {
      await tapNearCorner(chip, dx, dy);
      await expect(dialog).toBeVisible();
      await tapNearCorner(dialog.getByRole('button', { name: 'Close' }), dx, dy);
      await expect(dialog).toHaveCount(0);
    }
  });

  test('the metadata switch takes a tap within 44 x 44 px of its centre; the number field has no arrows of its own', async ({ page, backend }) => {
    await page.setViewportSize({ width: 800, height: 480 });
    await backend.start({ inputs: true });
    await page.goto('/');
    await page.getByRole('button', { name: 'Open metadata' }).tap();
    const dialog = page.getByRole('dialog', { name: 'Tags & Metadaten' });
    const check = dialog.getByRole('checkbox', { name: 'Nacharbeit' });
    const knob = dialog.locator('label', { has: page.getByRole('checkbox', { name: 'Nacharbeit' }) });
    // Drawn as before: the 64 x 32 track.
    await expect(knob.locator('.track')).toHaveCSS('height', '32px');
    let checked = await check.isChecked();
    for (const [dx, dy] of [[-1, -1], [1, 1]] as const) {
      await knob.scrollIntoViewIfNeeded();
      await tapNearCorner(knob, dx, dy);
      checked = !checked;
      await expect(check).toBeChecked({ checked });
    }

    // Where the engine would draw its up arrow, at the field's right end, a tap changes nothing.
    const quantity = dialog.getByLabel('Stückzahl');
    await quantity.scrollIntoViewIfNeeded();
    // The first tap also opens the on-screen keyboard, which moves the field into sight: measured anew each time.
    for (let tap = 0; tap < 2; tap++) {
      const field = (await quantity.boundingBox())!;
      await page.mouse.click(field.x + field.width - 8, field.y + field.height / 2 - 6);
      await expect(quantity).toBeFocused();
    }
    await expect(quantity).toHaveValue('25');
  });

  test('a dismissible popup has a header row: its close button lies on neither the message nor the confirm button', async ({ page, backend }, testInfo) => {
    await page.setViewportSize({ width: 800, height: 480 });
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.showPopup({ message: '<p>Bitte die Schutzhaube schließen und die Station danach wieder freigeben.</p>', is_modal: false, confirm_text: 'OK' });
    const dialog = page.getByRole('dialog');
    const close = dialog.getByRole('button', { name: 'Close' });
    const [closeBox, message, confirm] = await Promise.all([close.boundingBox(), dialog.locator('.message').boundingBox(), dialog.getByRole('button', { name: 'OK' }).boundingBox()]);
    const apart = (a: typeof closeBox, b: typeof closeBox) =>
      a!.x + a!.width <= b!.x || b!.x + b!.width <= a!.x || a!.y + a!.height <= b!.y || b!.y + b!.height <= a!.y;
    expect(apart(closeBox, message)).toBe(true);
    expect(apart(closeBox, confirm)).toBe(true);
    expect(closeBox!.y + closeBox!.height).toBeLessThanOrEqual(message!.y);
    await page.screenshot({ path: testInfo.outputPath('popup-800.png') });
    await tapNearCorner(close, 1, -1);
    await expect(dialog).toHaveCount(0);
  });
});

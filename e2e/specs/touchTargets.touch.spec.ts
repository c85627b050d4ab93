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
});

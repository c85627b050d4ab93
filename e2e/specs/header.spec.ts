import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';

const LONG = 'Gehäusedeckel Aluminium eloxiert, Variante Nord 2B';
const selector = (page: Page) => page.locator('header').locator('[aria-haspopup="listbox"]');

test.describe('header', () => {
  for (const [width, height] of [
    [1024, 768],
    [1280, 800]
  ]) {
    test(`at ${width} x ${height} a long product type name keeps the header on one line of 96 px`, async ({ page, backend }, testInfo) => {
      await page.setViewportSize({ width, height });
      await backend.start({ overrides: { product_types: [LONG, 'Gehäuse G-200', 'Deckel D-50'], current_product_type: LONG, user_input_field_config: { charge: { Name: 'Charge', Type: 'text' } } } });
      await page.goto('/');
      await expect(selector(page)).toContainText('Gehäusedeckel');
      const header = page.locator('header');
      await expect(header).toHaveCSS('height', '96px');

      // Logo, selector, both buttons (the metadata one for a configured field) and the menu stand side by side inside the row and the screen.
      const boxes = await Promise.all(
        [page.getByAltText('QUORIN AI Logo'), selector(page), page.getByRole('button', { name: 'Toggle result overlays' }), page.getByRole('button', { name: 'Open metadata' }), page.getByRole('button', { name: 'Toggle sidebar' })].map(
          async (control) => (await control.boundingBox())!
        )
      );
      for (const box of boxes) {
        expect(box.y).toBeGreaterThanOrEqual(0);
        expect(box.y + box.height).toBeLessThanOrEqual(96);
      }
      for (let i = 1; i < boxes.length; i++) expect(boxes[i].x).toBeGreaterThanOrEqual(boxes[i - 1].x + boxes[i - 1].width);
      expect(boxes.at(-1)!.x + boxes.at(-1)!.width).toBeLessThanOrEqual(width - 24);

      // The button cuts the name with an ellipsis; the open list shows it whole, within the screen.
      const label = selector(page).locator('span').first();
      await expect(label).toHaveCSS('text-overflow', 'ellipsis');
      expect(await label.evaluate((span) => span.scrollWidth > span.clientWidth)).toBe(true);
      await page.screenshot({ path: testInfo.outputPath(`header-${width}.png`) });
      await selector(page).click();
      const entry = page.getByRole('option', { name: LONG });
      await expect(entry).toBeVisible();
      const entryBox = (await entry.boundingBox())!;
      expect(entryBox.x + entryBox.width).toBeLessThanOrEqual(width);
      expect(await entry.evaluate((option) => option.scrollWidth <= option.clientWidth)).toBe(true);
      await page.screenshot({ path: testInfo.outputPath(`header-${width}-open.png`) });
    });
  }
});

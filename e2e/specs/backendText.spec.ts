import type { Locator } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';

const LONG_WORD = 'Überlastungsschutz'.repeat(14);
// A right-to-left override inside the backend's text: it may turn its own text, never what stands after it.
const OVERRIDE = '\u202E';

/** The element keeps to the box it is drawn in: its text wraps instead of running out, and the direction is its own. */
async function expectContained(element: Locator, box: Locator): Promise<void> {
  await expect(element).toHaveAttribute('dir', 'auto');
  await expect(element).toHaveCSS('unicode-bidi', 'isolate');
  const [inner, outer] = await Promise.all([element.boundingBox(), box.boundingBox()]);
  expect(inner!.x).toBeGreaterThanOrEqual(outer!.x);
  expect(inner!.x + inner!.width).toBeLessThanOrEqual(outer!.x + outer!.width);
  expect(await element.evaluate((node) => node.scrollWidth <= node.clientWidth)).toBe(true);
}

test.describe('plain text from the backend', () => {
  test('an error page title with an override and a 250-letter word stays in its card', async ({ page, backend }, testInfo) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.showErrorPage({ title: `${OVERRIDE}Fehler ${LONG_WORD}`, message: 'Bitte prüfen.' });
    const title = page.locator('#error-landing-title');
    await expect(title).toBeVisible();
    await expectContained(title, page.locator('[aria-labelledby="error-landing-title"]'));
    await page.screenshot({ path: testInfo.outputPath('error-page-long-title.png') });
  });

  test('a refusal of the metadata with a 250-letter word wraps inside the dialog', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ inputs: true });
    sim.answer('user_input', { error: `Abgelehnt: ${LONG_WORD}` });
    await page.goto('/');
    await page.getByRole('button', { name: 'Open metadata' }).click();
    const dialog = page.getByRole('dialog', { name: 'Tags & Metadaten' });
    await dialog.getByRole('button', { name: 'Übernehmen' }).click();
    const alert = dialog.getByRole('alert');
    await expect(alert).toContainText('Abgelehnt:');
    await expectContained(alert, dialog.locator(':scope > div'));
    await page.screenshot({ path: testInfo.outputPath('metadata-long-refusal.png') });
  });
});

import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';

const FIRST = 'Gehäuse G-100';
const SECOND = 'Gehäuse G-200';

const selector = (page: Page) => page.locator('header').locator('[aria-haspopup="listbox"]');

async function choose(page: Page, name: string): Promise<void> {
  await selector(page).click();
  await page.getByRole('option', { name }).click();
}

test.describe('product type selector', () => {
  test('a change shows the choice and the busy message, stays disabled while the station switches, then keeps the new type', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ productChangeMs: 1500 });
    await page.goto('/');
    await expect(selector(page)).toHaveText(FIRST);
    await expect(selector(page)).toHaveCSS('height', '80px');

    await selector(page).click();
    await expect(page.getByRole('listbox').getByRole('option')).toHaveText([FIRST, SECOND, 'Deckel D-50']);
    await page.screenshot({ path: testInfo.outputPath('product-type-open.png') });
    await page.getByRole('option', { name: SECOND }).click();

    await expect(selector(page)).toHaveText(SECOND);
    await expect(selector(page)).toBeDisabled();
    await expect(page.getByText(`Produkttyp wird auf ${SECOND} umgestellt, bitte warten...`)).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath('product-type-switching.png') });
    expect((await sim.waitForMessage('product_type')).payload).toBe(SECOND);
    await expect(selector(page)).toBeEnabled();
    await expect(selector(page)).toHaveText(SECOND);
  });

  test('a refused change returns to the previous type and says why below the selector for a few seconds', async ({ page, backend, consoleLines }, testInfo) => {
    const sim = await backend.start();
    sim.answer('product_type', { error: 'Produkttyp gesperrt: Linie läuft noch' });
    await page.clock.install();
    await page.goto('/');
    await expect(selector(page)).toHaveText(FIRST);
    await choose(page, SECOND);
    await expect(selector(page)).toHaveText(FIRST);
    expect(consoleLines.some((line) => line.startsWith('[error] Product type change failed: Produkttyp gesperrt'))).toBe(true);

    const notice = page.getByRole('alert');
    await expect(notice).toHaveText(/Produkttyp nicht gewechselt\s*Produkttyp gesperrt: Linie läuft noch/);
    const [button, box] = [(await selector(page).boundingBox())!, (await notice.boundingBox())!];
    expect(box.y).toBeGreaterThanOrEqual(button.y + button.height);
    expect(box.y).toBeLessThan(button.y + button.height + 16);
    expect(box.x + box.width).toBeLessThanOrEqual(page.viewportSize()!.width);
    await page.screenshot({ path: testInfo.outputPath('product-type-refused.png') });
    await page.clock.runFor(6000);
    await expect(notice).toHaveCount(0);
  });

  test('an unanswered change returns to the previous type after 5 s', async ({ page, backend, consoleLines }) => {
    const sim = await backend.start();
    sim.answer('product_type', 'silent');
    await page.clock.install();
    await page.goto('/');
    await expect(selector(page)).toHaveText(FIRST);
    // The installed clock still runs with real time; paused, only runFor moves it.
    await page.clock.pauseAt(Date.now() + 1000);
    await choose(page, SECOND);
    await sim.waitForMessage('product_type');
    await page.clock.runFor(4900);
    await expect(selector(page)).toHaveText(SECOND);
    await page.clock.runFor(200);
    await expect(selector(page)).toHaveText(FIRST);
    expect(consoleLines).toContain('[warning] Product type change timed out, reverting to previous value');
    await expect(page.getByRole('alert')).toHaveText(/Produkttyp nicht gewechselt\s*Das Backend hat nicht rechtzeitig geantwortet\./);
  });

  test('a change the station starts and never finishes is released a minute after its last progress report, back on the reported type', async ({ page, backend, consoleLines }, testInfo) => {
    const sim = await backend.start();
    sim.answer('product_type', { reply: { message: `Produkttyp wird auf ${SECOND} umgestellt, bitte warten...` } });
    await page.clock.install();
    await page.goto('/');
    await expect(selector(page)).toHaveText(FIRST);
    await page.clock.pauseAt(Date.now() + 1000);
    await choose(page, SECOND);
    await expect(selector(page)).toBeDisabled();
    await page.clock.runFor(50_000);
    sim.push('product_type', { message: `Produkttyp wird auf ${SECOND} umgestellt, fast fertig...` });
    await expect(page.getByText('fast fertig')).toBeVisible();
    await page.clock.runFor(11_000);
    await expect(selector(page), 'at 61 s, 11 s after the last report').toBeDisabled();
    await page.clock.runFor(48_000);
    await expect(selector(page)).toBeDisabled();
    await page.clock.runFor(1_500);
    await expect(selector(page), 'at 110 s').toBeEnabled();
    await expect(selector(page)).toHaveText(FIRST);
    await expect(page.getByRole('alert')).toHaveText(/Produkttypwechsel nicht abgeschlossen\s*Angezeigt wird der zuletzt gemeldete Produkttyp\./);
    expect(consoleLines).toContain(`[warning] Product type change not finished within 60 s, released; the backend last reported: ${FIRST}`);
    await page.screenshot({ path: testInfo.outputPath('product-type-unfinished.png') });
  });

  test('an open list lies over the status message in the content area', async ({ page, backend }) => {
    const types = ['Gehäuse G-100', 'Gehäuse G-200', 'Deckel D-50', 'Deckel D-60', 'Rahmen R-1', 'Welle W-9'];
    const sim = await backend.start({ overrides: { product_types: types } });
    await page.goto('/');
    await expect(page.getByText('Bereit. Bitte das nächste Teil einlegen.')).toBeVisible();
    await selector(page).click();
    const entry = page.getByRole('option', { name: 'Deckel D-60' });
    const box = (await entry.boundingBox())!;
    // Hit-testing every element shows what is drawn on top, also where presses pass through an overlay.
    await page.addStyleTag({ content: '* { pointer-events: auto !important; }' });
    const onTop = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x, y)?.closest('[role="option"]')?.textContent?.trim() ?? null,
      [box.x + box.width / 2, box.y + box.height / 2]
    );
    expect(onTop).toBe('Deckel D-60');
    await entry.click();
    expect((await sim.waitForMessage('product_type')).payload).toBe('Deckel D-60');
  });

  test('a locked station shows the selector dimmed and closed', async ({ page, backend }) => {
    await backend.start({ locked: true });
    await page.goto('/');
    await expect(selector(page)).toBeDisabled();
    await expect(selector(page)).toHaveCSS('opacity', '0.5');
  });
});

import { expect, test } from '../support/fixtures.ts';
import { CAMERA_PICTURES } from '../support/panels.ts';

test.describe('drag selection', () => {
  test('a drag across the grid and the header selects nothing and drags no image; a text field keeps its selection', async ({ page, backend }) => {
    const sim = await backend.start({ inputs: true });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.sendPart();
    await expect(page.locator(CAMERA_PICTURES)).toHaveCount(4);
    await page.evaluate(() => {
      (window as unknown as { drags: number }).drags = 0;
      document.addEventListener('dragstart', () => (window as unknown as { drags: number }).drags++);
    });
    const selected = () => page.evaluate(() => ({ text: getSelection()!.toString(), collapsed: getSelection()!.rangeCount === 0 || getSelection()!.isCollapsed }));

    const drag = async (from: { x: number; y: number }, to: { x: number; y: number }) => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 10 });
      await page.mouse.up();
    };
    const [first, last] = await page.locator('[data-verdict]').evaluateAll((cells) => [cells[0], cells.at(-1)!].map((c) => c.getBoundingClientRect().toJSON()));
    // From the top-left cell, over the defect badges and the station message, to the bottom-right one.
    await drag({ x: first.x + 10, y: first.y + 10 }, { x: last.x + last.width - 10, y: last.y + last.height - 10 });
    expect(await selected()).toEqual({ text: '', collapsed: true });
    const logo = (await page.getByAltText('QUORIN AI Logo').boundingBox())!;
    await drag({ x: logo.x + 20, y: logo.y + 20 }, { x: 700, y: 400 });
    const footer = (await page.locator('footer').boundingBox())!;
    await drag({ x: footer.x + 20, y: footer.y + 20 }, { x: footer.x + footer.width - 20, y: footer.y + 20 });
    expect(await selected()).toEqual({ text: '', collapsed: true });
    expect(await page.evaluate(() => (window as unknown as { drags: number }).drags)).toBe(0);

    await page.getByRole('button', { name: 'Open metadata' }).click();
    const field = page.getByRole('dialog').getByLabel('Auftragsnummer');
    await field.click();
    const box = (await field.boundingBox())!;
    await drag({ x: box.x + 4, y: box.y + box.height / 2 }, { x: box.x + box.width - 4, y: box.y + box.height / 2 });
    expect(await field.evaluate((input: HTMLInputElement) => input.selectionEnd! - input.selectionStart!)).toBeGreaterThan(0);
  });
});

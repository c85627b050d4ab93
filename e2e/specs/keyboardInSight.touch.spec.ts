import type { Locator, Page } from '@playwright/test';
import type { UserInputField } from '../../sim/src/index.ts';
import { expect, test } from '../support/fixtures.ts';

const PASSWORD = 'geheim-42';

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  if (!found) throw new Error('not drawn');
  return found;
}

const keyboard = (page: Page) => page.locator('.keyboard-panel');
const key = (page: Page, name: string) => page.locator(`.keyboard-panel [data-skbtn="${name}"]`).first();

/**
 * What is typed (the field, its error) and the dialog's buttons lie whole between the top of the screen
 * and the top of the keyboard, inside the dialog's panel; what is typed lies above the buttons, not under them.
 */
async function expectInSight(page: Page, panel: Locator, typed: Locator[], buttons: Locator[]): Promise<void> {
  await expect(keyboard(page)).toBeVisible();
  const keyboardTop = (await box(keyboard(page))).y;
  const frame = await box(panel);
  expect(frame.y + frame.height).toBeLessThanOrEqual(keyboardTop);
  const buttonBoxes = await Promise.all(buttons.map(box));
  const buttonsTop = Math.min(...buttonBoxes.map((button) => button.y));
  for (const [index, { y, height }] of buttonBoxes.entries()) {
    expect(y, `${buttons[index]} inside the panel`).toBeGreaterThanOrEqual(Math.max(0, frame.y));
    expect(y + height, `${buttons[index]} above the keyboard`).toBeLessThanOrEqual(keyboardTop);
  }
  for (const element of typed) {
    const { y, height } = await box(element);
    expect(y, `${element} below the top of the screen and the panel`).toBeGreaterThanOrEqual(Math.max(0, frame.y));
    expect(y + height, `${element} above the buttons`).toBeLessThanOrEqual(buttonsTop);
  }
}

/** Many text fields: the last one lies far below the fold of the dialog. */
function manyFields(count: number): Record<string, UserInputField> {
  return Object.fromEntries(
    Array.from({ length: count }, (_, index) => [`note_${index + 1}`, { Name: `Notiz ${index + 1}`, Type: 'text', Default: '' }])
  );
}

const sizes = [
  { width: 800, height: 480 },
  { width: 1024, height: 600 },
  { width: 1280, height: 800 }
];

for (const viewport of sizes) {
  test.describe(`the field being typed at ${viewport.width} x ${viewport.height}`, () => {
    test.use({ viewport });

    test('unlock dialog: the password field, its error and the buttons stay above the keyboard', async ({ page, backend }, testInfo) => {
      await backend.start({ locked: true, password: PASSWORD });
      await page.goto('/');
      await page.getByRole('button', { name: 'Unlock' }).tap();
      const dialog = page.getByRole('dialog', { name: 'Entsperren' });
      const panel = dialog.locator(':scope > div');
      const field = dialog.locator('#password-input');
      const confirm = dialog.getByRole('button', { name: 'BESTÄTIGEN' });
      const cancel = dialog.getByRole('button', { name: 'ABBRECHEN' });
      await expect(field).toBeFocused();
      await expectInSight(page, panel, [field], [confirm, cancel]);
      await page.screenshot({ path: testInfo.outputPath('unlock-keyboard.png') });

      for (const character of 'falsch') await key(page, character).tap();
      await key(page, '{enter}').tap();
      const error = dialog.getByRole('alert');
      await expect(error).toHaveText('Passwort ist falsch');
      await field.tap();
      await expectInSight(page, panel, [field, error], [confirm, cancel]);
      await page.screenshot({ path: testInfo.outputPath('unlock-keyboard-error.png') });
    });

    test('metadata dialog: the last of many fields, tapped, stays in sight above the keyboard with the buttons', async ({ page, backend }, testInfo) => {
      const sim = await backend.start();
      sim.station.state.inputFields = manyFields(14);
      await page.goto('/');
      await page.getByRole('button', { name: 'Open metadata' }).tap();
      const dialog = page.getByRole('dialog', { name: 'Tags & Metadaten' });
      const panel = dialog.locator(':scope > div');
      const buttons = [dialog.getByRole('button', { name: 'ABBRECHEN' }), dialog.getByRole('button', { name: 'Übernehmen' })];
      const last = dialog.getByLabel('Notiz 14');

      await last.tap();
      await expect(last).toBeFocused();
      await expectInSight(page, panel, [last], buttons);
      await key(page, 'x').tap();
      await expect(last).toHaveValue('x');
      await page.screenshot({ path: testInfo.outputPath('metadata-last-field-keyboard.png') });

      // From the last field back to the first: the dialog follows the focus.
      const first = dialog.getByLabel('Notiz 1', { exact: true });
      await first.focus();
      await expectInSight(page, panel, [first], buttons);
    });

    test('metadata dialog without the keyboard: fields and footer inside the panel, one below the other', async ({ page, backend }, testInfo) => {
      await backend.start({ inputs: true });
      await page.goto('/');
      await page.getByRole('button', { name: 'Open metadata' }).tap();
      const dialog = page.getByRole('dialog', { name: 'Tags & Metadaten' });
      const frame = await box(dialog.locator(':scope > div'));
      const body = await box(dialog.locator('.main'));
      for (const name of ['ABBRECHEN', 'Übernehmen']) {
        const button = await box(dialog.getByRole('button', { name }));
        expect(button.x).toBeGreaterThanOrEqual(frame.x);
        expect(button.x + button.width, `${name} inside the panel`).toBeLessThanOrEqual(frame.x + frame.width);
        expect(button.y, `${name} below the fields`).toBeGreaterThanOrEqual(body.y + body.height);
        expect(button.y + button.height).toBeLessThanOrEqual(frame.y + frame.height);
      }
      expect(frame.y + frame.height).toBeLessThanOrEqual(viewport.height);
      // The first field whole in the body: the footer leaves the fields room.
      const firstField = await box(dialog.getByLabel('Auftragsnummer'));
      expect(firstField.y).toBeGreaterThanOrEqual(body.y);
      expect(firstField.y + firstField.height).toBeLessThanOrEqual(body.y + body.height);
      await page.screenshot({ path: testInfo.outputPath('metadata-no-keyboard.png') });
    });
  });
}

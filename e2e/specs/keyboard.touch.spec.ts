import type { Locator, Page } from '@playwright/test';
import type { Backend } from '../support/backend.ts';
import { expect, test } from '../support/fixtures.ts';

const PASSWORD = 'geheim-42';
const PRIMARY = 'rgb(119, 104, 215)';
const WHITE = 'rgb(255, 255, 255)';

function key(page: Page, name: string): Locator {
  const quoted = name.replace(/["\\]/g, '\\$&');
  return page.locator(`.keyboard-panel [data-skbtn="${quoted}"]`).first();
}

async function tapKeys(page: Page, ...names: string[]): Promise<void> {
  for (const name of names) await key(page, name).tap();
}

/** Taps the characters of `text`, all of them on the layer that shows. */
async function typeOnKeys(page: Page, text: string): Promise<void> {
  await tapKeys(page, ...[...text].map((character) => (character === ' ' ? '{space}' : character)));
}

async function openUnlockDialog(page: Page, backend: Backend) {
  const sim = await backend.start({ locked: true, password: PASSWORD });
  await page.goto('/');
  await expect(page).toHaveURL(/\/home$/);
  await page.getByRole('button', { name: 'Unlock' }).tap();
  const dialog = page.getByRole('dialog');
  await expect(dialog).toBeVisible();
  return {
    sim,
    dialogPanel: dialog.locator(':scope > div'),
    field: page.locator('#password-input'),
    keyboard: page.locator('.keyboard-panel')
  };
}

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  if (!found) throw new Error('not drawn');
  return found;
}

const focusedId = (page: Page) => page.evaluate(() => document.activeElement?.id ?? '');

test.describe('on-screen keyboard', () => {
  test('tapping the password field opens the keyboard and moves the dialog above it; {close} closes it', async ({ page, backend }, testInfo) => {
    const { dialogPanel, field, keyboard } = await openUnlockDialog(page, backend);
    // The dialog puts the focus into its field, so the keyboard comes with it.
    await expect(keyboard).toBeVisible();
    await key(page, '{close}').tap();
    await expect(keyboard).toBeHidden();
    expect(await focusedId(page)).not.toBe('password-input');
    expect((await box(dialogPanel)).y).toBeGreaterThan(24);

    await field.tap();
    await expect(keyboard).toBeVisible();
    expect((await box(dialogPanel)).y).toBe(24);
    const panelBox = await box(dialogPanel);
    expect(panelBox.y + panelBox.height).toBeLessThanOrEqual((await box(keyboard)).y);
    const fieldBox = await box(field);
    expect(fieldBox.y + fieldBox.height).toBeLessThanOrEqual((await box(keyboard)).y);
    await expect(keyboard).toHaveCSS('z-index', '60');
    await expect(key(page, 'q')).toHaveCSS('height', '48px');
    await page.screenshot({ path: testInfo.outputPath('unlock-with-keyboard.png') });
  });

  test('the shift and AltGr layers type into the field; a pressed key is drawn in the primary colour', async ({ page, backend }, testInfo) => {
    const { field, keyboard } = await openUnlockDialog(page, backend);
    await expect(keyboard).toBeVisible();
    await tapKeys(page, '{shift}', 'Ä', '{shift}', 'p', 'f', 'e', 'l', '{space}', '{altright}', '€', '{altright}', '5');
    await expect(field).toHaveValue('Äpfel €5');

    const backspace = key(page, '{bksp}');
    const keyBox = await box(backspace);
    await page.mouse.move(keyBox.x + keyBox.width / 2, keyBox.y + keyBox.height / 2);
    await page.mouse.down();
    await expect(backspace).toHaveCSS('background-color', PRIMARY);
    await expect(backspace.locator('[role="img"]')).toHaveCSS('background-color', WHITE);
    await page.screenshot({ path: testInfo.outputPath('backspace-pressed.png') });
    await page.mouse.up();
    await expect(field).toBeFocused();
  });

  test('a wrong password, its error, then the right one: the station receives exactly what was typed', async ({ page, backend }) => {
    const { sim, field, keyboard } = await openUnlockDialog(page, backend);
    await expect(keyboard).toBeVisible();
    await typeOnKeys(page, 'falsch');
    await key(page, '{enter}').tap();
    await expect(page.getByRole('alert')).toBeVisible();
    await expect(field).toHaveValue('');
    await expect(keyboard).toBeHidden();

    await field.tap();
    await expect(keyboard).toBeVisible();
    await typeOnKeys(page, PASSWORD);
    await expect(field).toHaveValue(PASSWORD);
    await key(page, '{enter}').tap();
    await expect(page.getByRole('dialog')).toBeHidden();
    await expect(keyboard).toBeHidden();
    expect(sim.messages('unlock').map((message) => message.payload)).toEqual(['falsch', PASSWORD]);
  });

  test('tapping outside a field closes the keyboard once the focus has stayed away 150 ms', async ({ page, backend }) => {
    await page.clock.install();
    const { field, keyboard } = await openUnlockDialog(page, backend);
    await expect(keyboard).toBeVisible();
    // Plain taps at the element's place: a locator's tap waits for animation frames, which a paused clock holds.
    const tapAt = async (locator: Locator) => {
      const { x, y, height } = await box(locator);
      await page.touchscreen.tap(x + 10, y + height / 2);
    };
    const tapOutside = () => tapAt(page.getByText('Passwort eingeben zum Entsperren', { exact: true }));
    const tapField = () => tapAt(field);
    // Paused, the page's timers run only when the test says so.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);

    await tapOutside();
    expect(await focusedId(page)).not.toBe('password-input');
    await page.clock.runFor(149);
    await expect(keyboard).toBeVisible();
    await page.clock.runFor(1);
    await expect(keyboard).toBeHidden();

    // Away and back within the wait keeps it open.
    await tapField();
    await expect(keyboard).toBeVisible();
    await tapOutside();
    await page.clock.runFor(100);
    await tapField();
    await page.clock.runFor(200);
    await expect(keyboard).toBeVisible();
  });

  test('a decimal number field gets the number pad with its point, whose last row fits its width', async ({ page, backend }, testInfo) => {
    await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    await page.evaluate(() => {
      const input = Object.assign(document.createElement('input'), { type: 'number', step: 'any', id: 'amount' });
      document.querySelector('header')!.append(input);
    });
    await page.locator('#amount').tap();
    await expect(key(page, '{abc}')).toBeVisible();
    await tapKeys(page, '2', '5', '7', '.');
    // A number not yet complete leaves the field at its last value, never empty.
    await expect(page.locator('#amount')).toHaveValue('257');
    await tapKeys(page, '5', '{abc}', '2');
    await expect(page.locator('#amount')).toHaveValue('257.52');

    const row = await box(page.locator('.keyboard-panel .hg-row').last());
    const close = await box(key(page, '{close}'));
    expect(close.x + close.width).toBeCloseTo(row.x + row.width, 0);
    expect((await box(key(page, '0'))).x).toBeCloseTo((await box(key(page, '1'))).x, 0);
    expect((await box(key(page, '.'))).x).toBeCloseTo((await box(key(page, '2'))).x, 0);
    await page.screenshot({ path: testInfo.outputPath('number-pad.png') });
  });
});

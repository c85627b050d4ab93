import type { Locator } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';
import { openRestartOptions } from '../support/shell.ts';

/** Presses a computer action; the shutdown is confirmed in the dialog's footer. */
async function press(dialog: Locator, type: 'restart_pc' | 'shutdown_pc'): Promise<void> {
  if (type === 'restart_pc') {
    await dialog.getByRole('button', { name: 'Neu starten' }).nth(1).click();
    return;
  }
  await dialog.getByRole('button', { name: 'Ausschalten' }).click();
  await expect(dialog.getByText('PC wirklich ausschalten?')).toBeVisible();
  await dialog.getByRole('button', { name: 'Ausschalten' }).last().click();
}

/** How long the dialog waits for a computer action that the station accepted (three minutes). */
const PC_ACTION_GUARD_MS = 180_000;

const busyLabel = { restart_pc: 'Neustart...', shutdown_pc: 'Wird heruntergefahren...' } as const;

test.describe('restart options', () => {
  for (const type of ['restart_pc', 'shutdown_pc'] as const) {
    for (const [kind, error, shown] of [
      ['a text', 'Linie läuft noch', 'Das Backend hat abgelehnt: Linie läuft noch'],
      ['a code', 42, 'Das Backend hat abgelehnt: 42']
    ] as const) {
      test(`${type} refused with ${kind} gives the dialog back at once`, async ({ page, backend }) => {
        const sim = await backend.start({ answers: [{ type, answer: { error }, times: null }] });
        await page.goto('/');
        const dialog = await openRestartOptions(page);
        await press(dialog, type);
        await sim.waitForMessage(type);

        await expect(dialog.getByRole('alert')).toHaveText(shown);
        await expect(dialog.getByRole('button', { name: busyLabel[type] })).toHaveCount(0);
        for (const button of await dialog.getByRole('button').all()) await expect(button).toBeEnabled();
        await page.keyboard.press('Escape');
        await expect(dialog).toHaveCount(0);
      });
    }
  }

  test('a press while the backend is away says so in the dialog and leaves it usable', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/');
    const dialog = await openRestartOptions(page);
    await sim.drop();
    await dialog.getByRole('button', { name: 'Neu starten' }).first().click();
    await expect(dialog.getByRole('alert')).toHaveText('Nicht mit dem Backend verbunden');
    await expect(dialog.getByRole('button', { name: 'Neustart...' })).toHaveCount(0);
    for (const button of await dialog.getByRole('button').all()) await expect(button).toBeEnabled();
  });

  test('a computer restart that the station accepts but never carries out is given back with a note', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ answers: [{ type: 'restart_pc', answer: 'silent', times: null }] });
    await page.clock.install();
    await page.goto('/');
    const dialog = await openRestartOptions(page);
    await press(dialog, 'restart_pc');
    await sim.waitForMessage('restart_pc');
    await expect(dialog.getByRole('button', { name: 'Neustart...' })).toBeDisabled();

    await page.clock.runFor(PC_ACTION_GUARD_MS);
    await expect(dialog.getByRole('alert')).toHaveText('Der PC wurde nicht neu gestartet. Bitte erneut versuchen.');
    await page.screenshot({ path: testInfo.outputPath('restart-not-done.png') });
    await dialog.getByRole('button', { name: 'Close' }).click();
    await expect(dialog).toHaveCount(0);
  });

  test('"Ausschalten" sends nothing until it is confirmed', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ answers: [{ type: 'shutdown_pc', answer: 'silent', times: null }] });
    await page.goto('/');
    const dialog = await openRestartOptions(page);
    await dialog.getByRole('button', { name: 'Ausschalten' }).click();
    await page.screenshot({ path: testInfo.outputPath('shutdown-question.png') });
    await dialog.getByRole('button', { name: 'ABBRECHEN' }).click();
    await expect(dialog.getByText('PC wirklich ausschalten?')).toHaveCount(0);
    await press(dialog, 'shutdown_pc');
    await expect(dialog.getByRole('button', { name: 'Wird heruntergefahren...' })).toBeDisabled();
    expect(sim.messages('shutdown_pc')).toHaveLength(1);
  });
});

import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Tags & Metadaten' });

async function openDialog(page: Page): Promise<void> {
  await page.goto('/');
  await page.getByRole('button', { name: 'Open metadata' }).click();
  await expect(dialog(page)).toBeVisible();
}

async function choose(page: Page, current: string, label: string): Promise<void> {
  await dialog(page).getByRole('button', { name: current }).click();
  await page.getByRole('option', { name: label }).click();
}

test.describe('metadata dialog', () => {
  test('shows every field type with the stored values and sends what the operator entered', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ inputs: true });
    await openDialog(page);
    const box = dialog(page);
    await expect(box.getByLabel('Auftragsnummer')).toHaveValue('A-2025-0815');
    await expect(box.getByRole('button', { name: 'Frühschicht' })).toBeVisible();
    await expect(box.getByLabel('Stückzahl')).toHaveValue('25');
    await expect(box.getByLabel('Produktionsdatum')).toHaveAttribute('placeholder', 'dd.mm.yyyy');
    await expect(box.getByLabel('Prüfzeitpunkt')).toHaveAttribute('placeholder', 'dd.mm.yyyy HH:MM');
    await page.screenshot({ path: testInfo.outputPath('metadata-open.png') });

    await box.getByLabel('Auftragsnummer').fill('A-2025-0999');
    await choose(page, 'Frühschicht', 'Nachtschicht');
    await choose(page, 'Ohne', 'Eloxal');
    // The switch is what the operator taps; the clipped checkbox inside it has no area to hit.
    const rework = box.getByRole('checkbox', { name: 'Nacharbeit' });
    await rework.locator('..').click();
    await expect(rework).toBeChecked();
    await box.getByLabel('Stückzahl').fill('40');
    await box.getByLabel('Produktionsdatum').fill('01.12.2025');
    await box.getByLabel('Maßabweichung').check();
    await box.getByLabel('Grat').check();
    await page.screenshot({ path: testInfo.outputPath('metadata-filled.png') });
    await box.getByRole('button', { name: 'Übernehmen' }).click();

    await expect(dialog(page)).toBeHidden();
    expect((await sim.waitForMessage('user_input')).payload).toEqual({
      order_number: 'A-2025-0999',
      shift: 'night',
      coating: 'Eloxal',
      rework: true,
      quantity: 40,
      production_date: '01.12.2025',
      inspection_time: '',
      findings: ['Grat', 'Maßabweichung']
    });
    // The end of the interaction may reach the station a moment after the values.
    await sim.waitForMessage('user_interaction_ended');
    const order = sim.received.filter((message) => message.type.startsWith('user_interaction')).map((message) => message.type);
    expect(order).toEqual(['user_interaction_started', 'user_interaction_ended']);

    await page.getByRole('button', { name: 'Open metadata' }).click();
    await expect(dialog(page).getByRole('button', { name: 'Nachtschicht' })).toBeVisible();
    await expect(dialog(page).getByLabel('Stückzahl')).toHaveValue('40');
  });

  test('a refusal shows the station\'s reason and keeps the entries', async ({ page, backend }, testInfo) => {
    await backend.start({ inputs: true });
    await openDialog(page);
    await dialog(page).getByLabel('Produktionsdatum').fill('2025-12-01');
    await dialog(page).getByRole('button', { name: 'Übernehmen' }).click();
    await expect(dialog(page).getByRole('alert')).toHaveText('Produktionsdatum: Datum bitte als TT.MM.JJJJ eingeben');
    await expect(dialog(page).getByRole('alert')).toBeInViewport();
    await expect(dialog(page).getByLabel('Produktionsdatum')).toHaveValue('2025-12-01');
    await page.screenshot({ path: testInfo.outputPath('metadata-refused.png') });
  });

  test('an open list is scrolled into the dialog\'s view', async ({ page, backend }) => {
    await backend.start({ inputs: true });
    await openDialog(page);
    await dialog(page).getByRole('button', { name: 'Ohne' }).click();
    await expect(page.getByRole('option', { name: 'Eloxal' })).toBeInViewport({ ratio: 1 });
  });

  test('while disconnected it says so in German, logs the detail and stays open', async ({ page, backend, consoleLines }) => {
    const sim = await backend.start({ inputs: true });
    await openDialog(page);
    await sim.drop();
    await dialog(page).getByRole('button', { name: 'Übernehmen' }).click();
    await expect(dialog(page).getByRole('alert')).toHaveText('Nicht mit dem Backend verbunden');
    await expect(dialog(page)).toBeVisible();
    expect(consoleLines.some((line) => line.startsWith('[error] Failed to send metadata:') && line.includes('WebSocket not connected'))).toBe(true);
  });

  test('cancel sends no values; without fields there is no button', async ({ page, backend }) => {
    const sim = await backend.start({ inputs: true });
    await openDialog(page);
    await dialog(page).getByRole('button', { name: 'ABBRECHEN' }).click();
    await expect(dialog(page)).toBeHidden();
    await sim.waitForMessage('user_interaction_ended');
    expect(sim.received.some((message) => message.type === 'user_input')).toBe(false);

    await backend.stop();
    await backend.start({ inputs: false });
    await expect(page.getByRole('button', { name: 'Toggle result overlays' })).toBeVisible();
    await expect(page.getByRole('button', { name: 'Open metadata' })).toHaveCount(0);
  });
});

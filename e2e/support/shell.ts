import { expect, type Page } from '@playwright/test';
import type { Simulator } from '../../sim/src/index.ts';
import { untilSettled } from './settled.ts';

/** Opens the sidebar from the home page and waits until its slide-in has finished. */
export async function openMenu(page: Page) {
  await expect(page).toHaveURL(/\/home$/);
  await page.getByRole('button', { name: 'Toggle sidebar' }).click();
  const panel = page.locator('aside');
  await expect(panel).toBeVisible();
  await panel.evaluate(untilSettled);
  return panel;
}

/** Opens the restart options dialog through the menu. */
export async function openRestartOptions(page: Page) {
  const panel = await openMenu(page);
  await panel.getByRole('button', { name: /^Neustart-Optionen/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Welche Aktion wollen Sie durchführen?' });
  await expect(dialog).toBeVisible();
  return dialog;
}

/** The restart options, busy with a computer restart that the station accepted and never carries out. */
export async function busyRestartOptions(page: Page, sim: Simulator) {
  sim.answer('restart_pc', 'silent');
  const dialog = await openRestartOptions(page);
  await dialog.getByRole('button', { name: 'Neu starten' }).nth(1).click();
  await expect(dialog.getByRole('button', { name: 'Neustart...' })).toBeDisabled();
  return dialog;
}

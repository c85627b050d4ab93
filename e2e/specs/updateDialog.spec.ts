import type { Page } from '@playwright/test';
import type { FakeHost } from '../support/fakeHostBridge.ts';
import { expect, test } from '../support/fixtures.ts';

const UNPLUG = 'Bitte trennen Sie das System nicht vom Stromnetz, da dies sonst zu Hardwaredefekten führen kann.';
const newTerminal = { available: true, rid: 7, currentVersion: '1.0.0', version: '1.1.0' };

async function openUpdateDialog(page: Page) {
  await expect(page).toHaveURL(/\/home$/);
  await page.getByRole('button', { name: 'Toggle sidebar' }).click();
  await page.locator('aside').getByRole('button', { name: /^Neues Update installieren/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Update verfügbar' });
  await expect(dialog).toBeVisible();
  await expect(page.locator('aside')).toHaveCount(0);
  return dialog;
}

/** A host that offers a new terminal version and hands the test the download's progress channel. */
function hostWithDownload(fakeHost: FakeHost) {
  let channel: ReturnType<FakeHost['channel']> | null = null;
  let finish: (() => void) | null = null;
  fakeHost.handle('plugin:updater|check', () => newTerminal);
  fakeHost.handle('plugin:process|restart', () => null);
  fakeHost.handle(
    'plugin:updater|download_and_install',
    (args) =>
      new Promise<void>((resolve) => {
        channel = fakeHost.channel(args.onEvent);
        finish = resolve;
      })
  );
  return {
    channel: async () => {
      await expect.poll(() => channel !== null).toBe(true);
      return channel!;
    },
    finish: () => finish?.()
  };
}

test.describe('update dialog', () => {
  test('runs a backend update that drops and restores the connection, then closes by itself', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ hasUpdates: true, updateOutcome: 'restart', updateStepMs: 300, updateDowntimeMs: 1500 });
    await page.goto('/');
    const dialog = await openUpdateDialog(page);
    await expect(dialog.getByText('Nach App-Update suchen...')).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath('update-checking.png') });
    await sim.waitForMessage('check_updates');
    await expect(dialog.getByText('Ein neues Update ist verfügbar. Möchten Sie es jetzt installieren?')).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath('update-offer.png') });

    await dialog.getByRole('button', { name: 'JETZT UPDATEN' }).click();
    await sim.waitForMessage('update');
    await expect(dialog.getByText('Backend wird aktualisiert...')).toBeVisible();
    await expect(dialog.getByText(UNPLUG)).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'Close' })).toBeDisabled();
    await page.screenshot({ path: testInfo.outputPath('update-backend.png') });
    await page.keyboard.press('Escape');
    await expect(dialog).toBeVisible();

    await expect(dialog.getByText('Updates abgeschlossen')).toBeVisible({ timeout: 15_000 });
    await expect(dialog.getByText(UNPLUG)).toHaveCount(0);
    await page.screenshot({ path: testInfo.outputPath('update-done.png') });
    await expect(dialog).toHaveCount(0);
  });

  test('a terminal update of known size shows its percentage and restarts the terminal', async ({ page, backend, fakeHost }, testInfo) => {
    const host = hostWithDownload(fakeHost);
    await backend.start();
    await page.goto('/');
    const dialog = await openUpdateDialog(page);
    await dialog.getByRole('button', { name: 'JETZT UPDATEN' }).click();

    const channel = await host.channel();
    await expect(dialog.getByText('Download wird vorbereitet...')).toBeVisible();
    await channel.send({ event: 'Started', data: { contentLength: 3_000_000 } });
    await channel.send({ event: 'Progress', data: { chunkLength: 1_000_000 } });
    await expect(dialog.getByText('33%')).toBeVisible();
    await expect(dialog.getByText('App-Update wird heruntergeladen...')).toBeVisible();
    await expect(dialog.getByText(UNPLUG)).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath('update-download-known.png') });

    await channel.send({ event: 'Progress', data: { chunkLength: 2_000_000 } });
    await channel.send({ event: 'Finished' });
    host.finish();
    await expect(dialog.getByText('Neustart...')).toBeVisible();
    await expect.poll(() => fakeHost.callsOf('plugin:process|restart').length).toBe(1);
    await page.screenshot({ path: testInfo.outputPath('update-restarting.png') });
  });

  test('a terminal update of unknown size shows megabytes and can be cancelled', async ({ page, backend, fakeHost }, testInfo) => {
    const host = hostWithDownload(fakeHost);
    await backend.start();
    await page.goto('/');
    let dialog = await openUpdateDialog(page);
    await dialog.getByRole('button', { name: 'JETZT UPDATEN' }).click();

    const channel = await host.channel();
    await channel.send({ event: 'Started', data: { contentLength: null } });
    await channel.send({ event: 'Progress', data: { chunkLength: 5.5 * 1048576 } });
    await expect(dialog.getByText('5,5 MB heruntergeladen')).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath('update-download-unknown.png') });

    await dialog.getByRole('button', { name: 'ABBRECHEN' }).click();
    await expect(dialog).toHaveCount(0);
    expect(fakeHost.callsOf('plugin:process|restart')).toHaveLength(0);

    dialog = await openUpdateDialog(page);
    await expect(dialog.getByText('Nach App-Update suchen...')).toBeVisible();
  });

  test('a failed backend update shows its reason until closed', async ({ page, backend }, testInfo) => {
    await backend.start({ hasUpdates: true, updateOutcome: 'error', updateStepMs: 100 });
    await page.goto('/');
    const dialog = await openUpdateDialog(page);
    await dialog.getByRole('button', { name: 'JETZT UPDATEN' }).click();
    await expect(dialog.getByText('Update fehlgeschlagen')).toBeVisible();
    await expect(dialog.getByText('Installation fehlgeschlagen: Paketprüfung nicht bestanden')).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath('update-failed.png') });
    await dialog.getByRole('button', { name: 'Schließen' }).click();
    await expect(dialog).toHaveCount(0);
  });

  test('says so when there is no update', async ({ page, backend }, testInfo) => {
    await backend.start();
    await page.goto('/');
    const dialog = await openUpdateDialog(page);
    await expect(dialog.getByText('Aktuell steht kein Update zur Verfügung.')).toBeVisible();
    await page.screenshot({ path: testInfo.outputPath('update-none.png') });
  });
});

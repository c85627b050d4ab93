import { expect, test } from '../support/fixtures.ts';

test.describe('connection to the backend', () => {
  test('without a backend the start page says it is connecting', async ({ page }) => {
    await page.goto('/');
    await expect(page.getByText('Verbindung zum Backend wird hergestellt...')).toBeVisible();
    await expect(page).toHaveURL(/\/$/);
  });

  test('configuration requests left unanswered and refused keep the start page; the UI asks again until one is answered', async ({ page, backend }) => {
    await page.clock.install();
    const sim = await backend.start();
    sim.answer('config', 'silent', { times: 2 });
    sim.answer('config', { error: 'Konfiguration nicht geladen' }, { times: 1 });
    await page.goto('/');
    await expect.poll(() => sim.messages('config').length).toBe(2);
    await expect(page.getByText('Konfiguration wird geladen...')).toBeVisible();
    await page.clock.runFor(1000);
    await expect.poll(() => sim.messages('config').length).toBe(3);
    await expect(page).toHaveURL(/\/$/);
    await page.clock.runFor(1000);
    await expect(page).toHaveURL(/\/home$/);
    expect(sim.messages('config')).toHaveLength(4);
  });

  test('a restarted backend, with a new start stamp, receives a new configuration request', async ({ page, backend }) => {
    const sim = await backend.start({ restartDowntimeMs: 200 });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.clearReceived();
    await sim.restart();
    const request = await sim.waitForMessage('config', { timeoutMs: 10_000 });
    expect(request.client).toBe(2);
  });
});

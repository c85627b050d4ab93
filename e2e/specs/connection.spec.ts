import { expect, test } from '../support/fixtures.ts';

test.describe('connection to the backend', () => {
  test('without a backend the start page says it is connecting', async ({ page }) => {
    await page.goto('/');
    await expect(page.getByText('Verbindung zum Backend wird hergestellt...')).toBeVisible();
    await expect(page).toHaveURL(/\/$/);
  });

  test('with the simulator the UI requests the configuration and reaches /home', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/');
    await sim.waitForMessage('config');
    await expect(page).toHaveURL(/\/home$/);
  });

  test('a simulator stopped and started again receives a new configuration request', async ({ page, backend }) => {
    const first = await backend.start();
    await page.goto('/');
    await first.waitForMessage('config');
    await backend.stop();
    const second = await backend.start();
    const request = await second.waitForMessage('config', { timeoutMs: 10_000 });
    expect(request.client).toBe(1);
  });
});

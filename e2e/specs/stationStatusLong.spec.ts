import { expect, test } from '../support/fixtures.ts';

test('a long station status stays below the header, waiting for parts and over the pictures', async ({ page, backend }) => {
  await page.setViewportSize({ width: 800, height: 480 });
  const sim = await backend.start();
  await page.goto('/');
  await expect(page).toHaveURL(/\/home$/);
  const long = Array.from({ length: 14 }, (_, i) => `Zeile ${i + 1}: Bitte die Schutzhaube schließen und warten.`).join('<br>');
  const header = (await page.locator('header').boundingBox())!;
  for (const mode of ['waiting', 'pictures']) {
    if (mode === 'pictures') sim.sendPart({});
    sim.station.setRecordingState('default', { state: 'recording', message: `${mode} ${long}` });
    const status = page.locator('.station').getByText(`${mode} Zeile 1:`);
    await expect(status).toBeVisible();
    const box = (await page.locator('.station').boundingBox())!;
    expect(box.y, mode).toBeGreaterThanOrEqual(header.y + header.height);
    await status.scrollIntoViewIfNeeded();
    expect((await status.boundingBox())!.y, `${mode}: the first line can be read`).toBeGreaterThanOrEqual(header.y + header.height);
  }
});

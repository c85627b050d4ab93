import { expect, test } from '../support/fixtures.ts';

const DARK = 'rgb(51, 51, 51)';
const ATTENTION = 'rgb(245, 146, 47)';
const WHITE = 'rgb(255, 255, 255)';

test.describe('shell frame', () => {
  test('the start page waits for the backend, then moves on to the home frame', async ({ page, backend }, testInfo) => {
    await page.goto('/');
    await expect(page.getByText('Verbindung zum Backend wird hergestellt...')).toBeVisible();
    await expect(page.getByText('Bitte das Gerät nicht ausstecken oder ausschalten.')).toBeVisible();
    await expect(page.getByAltText('Logo', { exact: true })).toHaveCSS('height', '96px');
    await page.screenshot({ path: testInfo.outputPath('start-connecting.png') });

    await backend.start();
    await expect(page).toHaveURL(/\/home$/);
    const header = page.locator('header');
    await expect(header).toHaveCSS('height', '96px');
    await expect(header).toHaveCSS('background-color', 'rgb(242, 242, 242)');
    await expect(page.getByAltText('QUORIN AI Logo')).toHaveCSS('height', '48px');
    const bar = page.locator('footer');
    await expect(bar).toHaveCSS('background-color', DARK);
    await expect(bar).toHaveCSS('color', WHITE);
    await expect(bar).toHaveCSS('font-size', '20px');
    await expect(bar.getByText('Verbunden mit Quorin AI Cloud')).toBeVisible();
    await expect(bar.getByText('Letzte Aufnahme: - Uhr')).toBeVisible();
    await expect(bar.getByAltText('WiFi')).toHaveAttribute('src', '/icons/wifi.svg');
    await expect(bar.getByAltText('Error Log')).toHaveAttribute('src', '/icons/errorlog.svg');
    await page.screenshot({ path: testInfo.outputPath('home-online.png') });
  });

  test('offline, the bar turns to the attention look with black icons and the offline time', async ({ page, backend }, testInfo) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.setOnline(false);

    const bar = page.locator('footer');
    await expect(bar).toHaveCSS('background-color', ATTENTION);
    await expect(bar).toHaveCSS('color', DARK);
    await expect(bar.getByText(/^Getrennt von Quorin AI Cloud - seit \d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}:\d{2} Uhr\. Prüfung läuft lokal weiter$/)).toBeVisible();
    await expect(bar.getByAltText('WiFi')).toHaveAttribute('src', '/icons/wifi-alert.svg');
    await expect(bar.getByAltText('Error Log')).toHaveAttribute('src', '/icons/errorlog-black.svg');
    await page.screenshot({ path: testInfo.outputPath('home-offline.png') });

    sim.station.setOnline(true);
    await expect(bar).toHaveCSS('background-color', DARK);
    await expect(bar.getByText('Verbunden mit Quorin AI Cloud')).toBeVisible();
    await expect(bar.getByText(/seit/)).toHaveCount(0);
  });

  test('an info text sits in the middle of the bar also while unlocked', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.setInfoText('Kamera 3 wird kalibriert');
    const info = page.locator('footer').getByText('Kamera 3 wird kalibriert');
    await expect(info).toBeVisible();
    await expect(page.locator('footer').getByText('Nur Ansicht')).toHaveCount(0);
    const [bar, box] = await Promise.all([page.locator('footer').boundingBox(), info.boundingBox()]);
    expect(Math.abs(box!.x + box!.width / 2 - (bar!.x + bar!.width / 2))).toBeLessThan(10);
  });

  test('a very long info text overlaps the side groups but keeps the chip on screen and the page in place', async ({ page, backend }) => {
    const sim = await backend.start({ locked: true, password: 'quorin' });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.setInfoText('Sehr lange Information '.repeat(12));
    await expect(page.locator('footer').getByText(/^Sehr lange/)).toBeVisible();
    const chip = await page.locator('footer').getByRole('button', { name: 'Unlock' }).boundingBox();
    expect(chip!.x).toBeGreaterThanOrEqual(16);
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(1280);
  });

  test('the header toggles the overlays and the sidebar flag', async ({ page, backend }) => {
    await backend.start();
    await page.goto('/');
    const overlays = page.getByRole('button', { name: 'Toggle result overlays' });
    await expect(overlays).toHaveAttribute('aria-pressed', 'true');
    await expect(overlays.getByRole('img')).toHaveAttribute('src', '/icons/eye.svg');
    await overlays.click();
    await expect(overlays).toHaveAttribute('aria-pressed', 'false');
    await expect(overlays.getByRole('img')).toHaveAttribute('src', '/icons/eye-off.svg');
    const menu = page.getByRole('button', { name: 'Toggle sidebar' });
    await expect(menu.getByAltText('Menu Icon')).toHaveCSS('width', '48px');
    await expect(menu).toBeEnabled();
  });

  test('narrower than 700 px the product controls take a second row under the logo and the menu button, never a third', async ({ page, backend }) => {
    await page.setViewportSize({ width: 640, height: 480 });
    await backend.start({ inputs: true });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    const [logo, menu, selector, metadata] = await Promise.all(
      [page.getByAltText('QUORIN AI Logo'), page.getByRole('button', { name: 'Toggle sidebar' }), page.locator('header [aria-haspopup="listbox"]'), page.getByRole('button', { name: 'Open metadata' })].map(
        async (control) => (await control.boundingBox())!
      )
    );
    expect(Math.abs(menu.y + menu.height / 2 - (logo.y + logo.height / 2))).toBeLessThan(1);
    expect(menu.x + menu.width).toBeLessThanOrEqual(640 - 24);
    for (const control of [selector, metadata]) {
      expect(control.y).toBeGreaterThanOrEqual(menu.y + menu.height);
      expect(control.x + control.width).toBeLessThanOrEqual(640 - 24);
    }
    expect(Math.abs(selector.y + selector.height / 2 - (metadata.y + metadata.height / 2))).toBeLessThan(1);
    const header = (await page.locator('header').boundingBox())!;
    expect(header.y + header.height).toBeGreaterThanOrEqual(metadata.y + metadata.height);
    expect(header.height).toBeLessThanOrEqual(8 + 80 + 8 + 80 + 8);
  });

  test('an unknown path shows the router error page inside the root layout, in German', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/nirgendwo');
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('404');
    await expect(page.getByText('Diese Seite gibt es nicht.')).toBeVisible();
    await expect(page.getByText('Not Found')).toHaveCount(0);
    sim.station.showErrorPage({ title: 'Fehler', message: 'x' });
    await expect(page.locator('[aria-labelledby="error-landing-title"]')).toBeVisible();
  });
});

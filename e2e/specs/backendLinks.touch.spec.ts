import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';

/** The home frame is still there: the header's menu button and the status bar. */
async function expectHomeFrame(page: Page): Promise<void> {
  await expect(page).toHaveURL(/\/home$/);
  await expect(page.getByRole('button', { name: 'Toggle sidebar' })).toBeVisible();
  await expect(page.locator('footer')).toBeVisible();
}

test.describe('links in backend HTML by touch', () => {
  test('a link that would go nowhere is plain text, an anchor keeps the UI on its page, one opened elsewhere to another site is handed on', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    const site = new URL(page.url());
    // Name, address, target window, and whether it is a link at all.
    const links: Array<[string, string, string, boolean]> = [
      ['relativ', 'hilfe/kamera', '', false],
      ['absolut', `${site.origin}/einstellungen`, '', false],
      ['absolut-neu', `${site.origin}/einstellungen`, '_blank', false],
      ['anker', '#schritt-2', '', true],
      ['aussen', 'https://service.quorin.example/hilfe', '', false],
      ['aussen-neu', 'https://service.quorin.example/hilfe', '_blank', true]
    ];
    const list = links.map(([name, href, target]) => `<li><a href="${href}"${target ? ` target="${target}"` : ''}>${name}</a></li>`);
    sim.station.showPopup({ message: `<ul>${list.join('')}</ul><p id="schritt-2">Schritt 2</p>`, is_modal: true });
    const popup = page.getByRole('dialog');

    // Every load of another site, in any window.
    const opened: string[] = [];
    await page.context().route('https://service.quorin.example/**', (route) => {
      opened.push(route.request().url());
      return route.fulfill({ contentType: 'text/html', body: 'Hilfe' });
    });
    for (const [name, , , isLink] of links) {
      await expect(popup.getByRole('link', { name, exact: true })).toHaveCount(isLink ? 1 : 0);
      await popup.getByText(name, { exact: true }).tap();
      await expectHomeFrame(page);
      await expect(popup.getByText('Schritt 2')).toBeVisible();
    }
    // Only the outside link with a target window leaves, and not in the UI's own window.
    await expect.poll(() => opened).toEqual(['https://service.quorin.example/hilfe']);
    expect(page.context().pages()).toHaveLength(2);
  });

  test('a relative link in the error card, the station status and the setup error is plain text and stays on the page', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);

    sim.station.setRecordingState('default', { state: 'dont_record', message: 'Siehe <a href="anleitung">Anleitung</a>' });
    const status = page.getByRole('status', { name: 'Station status' });
    await status.getByText('Anleitung').tap();
    await expect(status.getByRole('link')).toHaveCount(0);
    await expectHomeFrame(page);

    sim.station.showErrorPage({ title: 'Fehler', message: '<a href="/fehler/42">Details</a>' });
    await page.getByRole('dialog', { name: 'Fehler' }).getByText('Details').tap();
    await expect(page.getByRole('dialog', { name: 'Fehler' }).getByRole('link')).toHaveCount(0);
    await expectHomeFrame(page);
    await page.getByRole('dialog', { name: 'Fehler' }).getByRole('button', { name: 'Schließen' }).tap();

    sim.station.setRecordingState('default', { state: 'setup_error', message: '<p>Kamera fehlt: <a href="../setup">Einrichtung</a></p>' });
    await page.getByRole('dialog', { name: 'Station status' }).getByText('Einrichtung').tap();
    await expect(page.getByRole('dialog', { name: 'Station status' }).getByRole('link')).toHaveCount(0);
    await expectHomeFrame(page);
    await expect(page.getByRole('button', { name: 'BESTÄTIGEN' })).toBeVisible();
  });

  test('an unknown path keeps the header and menu and leads home by a tap', async ({ page, backend }, testInfo) => {
    await backend.start();
    await page.goto('/nirgendwo');
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('404');
    await page.screenshot({ path: testInfo.outputPath('router-error.png') });
    await expect(page.getByRole('button', { name: 'Toggle sidebar' })).toBeVisible();
    await page.getByRole('button', { name: 'Toggle sidebar' }).tap();
    await expect(page.getByRole('button', { name: 'Close Sidebar' })).toBeVisible();
    await page.getByRole('button', { name: 'Close Sidebar' }).tap();
    await page.getByRole('button', { name: 'Zur Startseite' }).tap();
    await expectHomeFrame(page);
  });
});

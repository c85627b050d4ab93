import type { Page } from '@playwright/test';
import { expect, test } from '../support/fixtures.ts';

const LONG_INFO =
  'Achtung: Kamera 3 meldet seit mehreren Minuten eine zu hohe Temperatur, bitte Lüfter und Belüftungsschlitze ' +
  'prüfen und den Service verständigen, bevor die nächste Schicht beginnt';

interface Box {
  x: number;
  y: number;
  right: number;
  bottom: number;
}

/** The boxes of the bar's parts, whether each text is shown whole, and each text's contrast to what lies behind it. */
function readBar(page: Page) {
  return page.evaluate(() => {
    const bar = document.querySelector<HTMLElement>('.status-bar')!;
    const box = (element: Element | null) => {
      const r = element!.getBoundingClientRect();
      return { x: r.x, y: r.y, right: r.right, bottom: r.bottom };
    };
    const luminance = (colour: string): number => {
      const [r, g, b] = colour.match(/[\d.]+/g)!.slice(0, 3).map((v) => {
        const c = Number(v) / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const behind = (element: Element): string => {
      for (let at: Element | null = element; at; at = at.parentElement) {
        const colour = getComputedStyle(at).backgroundColor;
        if (!/rgba\(.*, 0\)$|transparent/.test(colour)) return colour;
      }
      return 'rgb(255, 255, 255)';
    };
    const contrast = (element: Element): number => {
      const [a, b] = [luminance(getComputedStyle(element).color), luminance(behind(element))].sort((x, y) => y - x);
      return (a + 0.05) / (b + 0.05);
    };
    const texts = [...bar.querySelectorAll('span:not(.spacer), button')].filter((element) => element.textContent!.trim() !== '');
    return {
      bar: box(bar),
      left: box(bar.querySelector('.left')),
      right: box(bar.querySelector('.right')),
      chip: box(bar.querySelector('button[aria-label="Unlock"]')),
      leftText: bar.querySelector('.left')!.textContent!.trim(),
      rightText: bar.querySelector('.right')!.textContent!.trim(),
      middleTexts: [...bar.querySelectorAll('.middle .long')].map((element) => box(element)),
      // A text clipped without its ellipsis, or laid out wider than the bar.
      cut: texts
        .filter((element) => !element.classList.contains('long') && element.scrollWidth > element.clientWidth + 1)
        .map((element) => element.textContent),
      lowContrast: texts.filter((element) => contrast(element) < 4.5).map((element) => `${element.textContent}: ${contrast(element).toFixed(2)}`)
    };
  });
}

const overlap = (a: Box, b: Box): boolean => a.x < b.right - 0.5 && b.x < a.right - 0.5 && a.y < b.bottom - 0.5 && b.y < a.bottom - 0.5;
const inside = (inner: Box, outer: Box): boolean =>
  inner.x >= outer.x - 0.5 && inner.right <= outer.right + 0.5 && inner.y >= outer.y - 0.5 && inner.bottom <= outer.bottom + 0.5;

test.describe('status bar', () => {
  test('offline with an unlock error and a long info text: the side groups and the chip stay whole at 800, 1024 and 1280 px', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ locked: true });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.sendPart();
    sim.station.setOnline(false);
    sim.station.setScreenLocked(true);
    sim.station.setInfoText(LONG_INFO);
    const bar = page.locator('footer');
    await expect(bar.getByText(/^Getrennt von Quorin AI Cloud - seit \d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d Uhr/)).toBeAttached();
    await bar.getByRole('button', { name: 'Unlock' }).click();
    await expect(bar.getByText('Die Benutzeroberfläche wird von einer externen Instanz gesteuert')).toBeAttached();
    await expect(bar.getByText(/^Letzte Aufnahme: \d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d Uhr$/)).toBeAttached();

    for (const width of [800, 1024, 1280]) {
      await page.setViewportSize({ width, height: 800 });
      await page.waitForTimeout(100);
      await bar.screenshot({ path: testInfo.outputPath(`status-bar-offline-${width}.png`) });
      const seen = await readBar(page);
      for (const part of [seen.left, seen.right, seen.chip]) expect(inside(part, seen.bar), `${width} px: ${JSON.stringify(part)}`).toBe(true);
      for (const text of seen.middleTexts) {
        expect(overlap(text, seen.left) || overlap(text, seen.right) || overlap(text, seen.chip), `${width} px`).toBe(false);
      }
      expect(overlap(seen.chip, seen.left) || overlap(seen.chip, seen.right), `${width} px`).toBe(false);
      expect(seen.cut, `${width} px`).toEqual([]);
      expect(seen.lowContrast, `${width} px`).toEqual([]);
      expect(seen.leftText).toMatch(/seit \d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d Uhr/);
      expect(seen.rightText).toMatch(/\d\d:\d\d:\d\d Uhr$/);
    }
  });

  test('a short info text stands centred on the bar while there is room', async ({ page, backend }) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.setInfoText('Prüfplatz 3 bereit');
    const info = page.locator('footer').getByText('Prüfplatz 3 bereit');
    await expect(info).toBeVisible();
    await expect
      .poll(async () => {
        const box = (await info.boundingBox())!;
        return Math.abs(box.x + box.width / 2 - 640);
      })
      .toBeLessThan(2);
  });

  test('while the backend is away, its cloud state, info text and recording message are not shown as current', async ({ page, backend }, testInfo) => {
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.station.setRecordingState('default', { state: 'dont_record', message: 'Station 2 nicht aufnehmen' });
    sim.station.setInfoText('Prüfplatz 3 bereit');
    const bar = page.locator('footer');
    const message = page.getByRole('status', { name: 'Station status' });
    await expect(bar.getByText('Verbunden mit Quorin AI Cloud')).toBeVisible();
    await expect(message).toHaveText('Station 2 nicht aufnehmen');

    await sim.drop();
    await expect(bar.getByText('Nicht mit dem Backend verbunden')).toBeVisible();
    await expect(bar).toHaveCSS('background-color', 'rgb(245, 146, 47)');
    await page.screenshot({ path: testInfo.outputPath('backend-away.png') });
    await expect(bar.getByText('Verbunden mit Quorin AI Cloud')).toHaveCount(0);
    await expect(bar.getByText('Prüfplatz 3 bereit')).toHaveCount(0);
    await expect(message).toHaveCount(0);

    await sim.restore();
    await expect(bar.getByText('Verbunden mit Quorin AI Cloud')).toBeVisible();
    await expect(bar.getByText('Prüfplatz 3 bereit')).toBeVisible();
    await expect(message).toHaveText('Station 2 nicht aufnehmen');
  });

  test('while the backend is away, its lock is marked as last known and the last part\'s summary goes; an unlock says it cannot be sent', async ({ page, backend }, testInfo) => {
    const sim = await backend.start({ locked: true, password: 'geheim' });
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    sim.sendPart({ defectRate: 1 });
    const bar = page.locator('footer');
    const badges = page.locator('.summary .badge');
    await expect(bar.getByText('Nur Ansicht')).toBeVisible();
    await expect(badges).not.toHaveCount(0);
    await expect(bar.getByText('Zuletzt gemeldet')).toHaveCount(0);

    await sim.drop();
    await expect(bar.getByText('Zuletzt gemeldet')).toBeVisible();
    await expect(bar.getByText('Nur Ansicht')).toHaveCSS('opacity', '0.6');
    await expect(badges).toHaveCount(0);
    await page.screenshot({ path: testInfo.outputPath('backend-away-locked.png') });

    await bar.getByRole('button', { name: 'Unlock' }).click();
    const dialog = page.getByRole('dialog', { name: 'Entsperren' });
    await dialog.locator('#password-input').fill('geheim');
    await dialog.getByRole('button', { name: 'BESTÄTIGEN' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Nicht mit dem Backend verbunden');
    await dialog.getByRole('button', { name: 'ABBRECHEN' }).click();

    await sim.restore();
    await expect(bar.getByText('Zuletzt gemeldet')).toHaveCount(0);
    await expect(bar.getByText('Nur Ansicht')).toHaveCSS('opacity', '1');
    await expect(badges).not.toHaveCount(0);
  });
});

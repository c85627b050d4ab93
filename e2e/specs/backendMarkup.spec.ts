import type { Locator, Page } from '@playwright/test';
import type { Simulator } from '../../sim/src/index.ts';
import { expect, test } from '../support/fixtures.ts';

const SITE = 'https://service.quorin.example/hilfe';

/**
 * Markup that tries to reach beyond its box; each piece is marked with its name. `{backdrop}` is the class of the
 * UI's own full-screen backdrop (fixed, inset 0), read from the page's style sheets.
 */
const vectors: Array<[string, string]> = [
  ['borrowed backdrop class', `<a data-vector="borrowed backdrop class" class="{backdrop}" href="${SITE}" target="_blank">Hilfe</a>`],
  [
    'fixed position and huge z-index in a style attribute',
    '<span data-vector="fixed position and huge z-index in a style attribute" style="position: fixed; inset: 0; z-index: 2147483647; background: red">Überall</span>'
  ],
  [
    'SVG drawn beyond its box',
    '<svg data-vector="SVG drawn beyond its box" width="20" height="20" overflow="visible"><rect x="-3000" y="-3000" width="6000" height="6000" fill="red"></rect></svg>'
  ],
  [
    'SVG link scaled by a transform',
    `<svg data-vector="SVG link scaled by a transform" width="20" height="20" overflow="visible"><a href="${SITE}" target="_blank"><rect width="20" height="20" transform="translate(-600 -400) scale(300)"></rect></a></svg>`
  ],
  ['open dialog element', '<dialog data-vector="open dialog element" open>Dialog</dialog>']
];

/** The four places that show backend markup: each shows `message` and returns the box that holds it. */
const containers: Array<{ name: string; show: (page: Page, sim: Simulator, message: string) => Locator }> = [
  {
    name: 'the popup',
    show: (page, sim, message) => {
      sim.station.showPopup({ message, is_modal: true });
      return page.getByRole('dialog').locator('.message-body');
    }
  },
  {
    name: 'the station status',
    show: (page, sim, message) => {
      sim.station.setRecordingState('default', { state: 'dont_record', message });
      return page.getByRole('status', { name: 'Station status' }).locator('.message-body');
    }
  },
  {
    name: 'the setup error',
    show: (page, sim, message) => {
      sim.station.setRecordingState('default', { state: 'setup_error', message });
      return page.getByRole('dialog', { name: 'Station status' }).locator('.message-body');
    }
  },
  {
    name: 'the error card',
    show: (page, sim, message) => {
      sim.station.showErrorPage({ title: 'Fehler', message });
      return page.locator('[aria-labelledby="error-landing-title"] .message-body');
    }
  }
];

/** The class list of the UI's modal backdrop, as its scoped style sheet names it. */
function backdropClass(page: Page): Promise<string> {
  return page.evaluate(() => {
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) {
        const scoped = /^\.backdrop\.(svelte-[a-z0-9]+)$/.exec((rule as CSSStyleRule).selectorText ?? '');
        if (scoped) return `backdrop ${scoped[1]}`;
      }
    }
    throw new Error('no style rule for the modal backdrop');
  });
}

test.describe('backend markup stays in its box', () => {
  for (const { name, show } of containers) {
    test(`nothing of it is drawn or hit outside ${name}`, async ({ page, backend }, testInfo) => {
      const sim = await backend.start();
      await page.goto('/');
      await expect(page).toHaveURL(/\/home$/);
      const backdrop = await backdropClass(page);
      const message = vectors.map(([, markup]) => markup.replace('{backdrop}', backdrop)).join(' ');
      const box = show(page, sim, message);
      await expect(box.getByText('Hilfe')).toBeVisible();
      await page.screenshot({ path: testInfo.outputPath('markup.png') });

      // Every element at every point of a 20 px grid outside the box, also those under others.
      const escaped = await box.evaluate((container) => {
        const rect = container.getBoundingClientRect();
        const found = new Set<string>();
        for (let x = 2; x < innerWidth; x += 20) {
          for (let y = 2; y < innerHeight; y += 20) {
            if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) continue;
            for (const hit of document.elementsFromPoint(x, y)) {
              if (hit !== container && container.contains(hit)) {
                found.add(hit.closest('[data-vector]')?.getAttribute('data-vector') ?? hit.localName);
              }
            }
          }
        }
        return [...found];
      });
      expect(escaped).toEqual([]);
      // The link keeps working where it is drawn, and the UI's class does not style it.
      const link = box.getByRole('link', { name: 'Hilfe' });
      await expect(link).toHaveAttribute('href', SITE);
      await expect(link).toHaveCSS('position', 'static');
    });
  }

  test('a 250-letter word breaks inside every box', async ({ page, backend }, testInfo) => {
    await page.setViewportSize({ width: 800, height: 480 });
    const sim = await backend.start();
    await page.goto('/');
    await expect(page).toHaveURL(/\/home$/);
    const word = 'Kalibrierungsfehler'.repeat(14).slice(0, 250);
    for (const { name, show } of containers) {
      const box = show(page, sim, `<p>${word}</p>`);
      await expect(box).toBeVisible();
      const widths = await box.evaluate((element) => ({ content: element.scrollWidth, box: element.clientWidth }));
      expect(widths.content, name).toBeLessThanOrEqual(widths.box);
    }
    await page.screenshot({ path: testInfo.outputPath('long-word-800x480.png') });
  });
});

import type { Locator, Page } from '@playwright/test';
import type { Simulator } from '../../sim/src/index.ts';
import { expect, test } from '../support/fixtures.ts';
import { busyRestartOptions, openMenu } from '../support/shell.ts';

const CARD = '[aria-labelledby="error-landing-title"]';

/** What can stand in front of the page when the station reports an error; each returns what stays open. */
const covers: Array<{ name: string; open: (page: Page, sim: Simulator) => Promise<Locator>; stays: boolean }> = [
  {
    name: 'a modal popup',
    open: async (page, sim) => {
      sim.station.showPopup({ message: '<p>Bitte Teil entnehmen.</p>', is_modal: true });
      const popup = page.getByRole('dialog').filter({ hasText: 'Bitte Teil entnehmen.' });
      await expect(popup).toBeVisible();
      return popup;
    },
    stays: true
  },
  {
    name: 'the restart options, busy with a computer restart',
    open: busyRestartOptions,
    stays: true
  },
  {
    name: 'the open sidebar',
    open: async (page) => openMenu(page),
    // A press outside the menu closes it, a press on the card as any other.
    stays: false
  }
];

test.describe('a station error card is above every dialog and popup', () => {
  for (const { name, open, stays } of covers) {
    test(`over ${name} it is read and acknowledged by a press on its button`, async ({ page, backend }, testInfo) => {
      const sim = await backend.start();
      await page.goto('/');
      await expect(page).toHaveURL(/\/home$/);
      const cover = await open(page, sim);
      sim.station.showErrorPage({ title: 'SPS-Verbindungsfehler', code: 17, message: '<p>Die SPS antwortet nicht.</p>' });
      const card = page.locator(CARD);
      await expect(card.getByRole('heading', { level: 1 })).toHaveText('17 – SPS-Verbindungsfehler');

      // What a finger at the middle of the card's text and of its button would touch.
      const button = card.getByRole('button', { name: 'Schließen' });
      const box = (await button.boundingBox())!;
      const text = (await card.getByText('Die SPS antwortet nicht.').boundingBox())!;
      const hits = await page.evaluate(
        ([bx, by, tx, ty]) => {
          const card = document.querySelector('[aria-labelledby="error-landing-title"]')!;
          return [document.elementFromPoint(bx, by), document.elementFromPoint(tx, ty)].map((hit) => !!hit && card.contains(hit));
        },
        [box.x + box.width / 2, box.y + box.height / 2, text.x + text.width / 2, text.y + text.height / 2]
      );
      expect(hits).toEqual([true, true]);
      await page.screenshot({ path: testInfo.outputPath('error-card-over.png') });

      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await sim.waitForMessage('confirm_error_page');
      await expect(card).toHaveCount(0);
      await expect(cover).toHaveCount(stays ? 1 : 0);
    });
  }
});

import type { Locator, Page } from '@playwright/test';
import type { Simulator } from '../../sim/src/index.ts';
import { expect, test } from '../support/fixtures.ts';
import { busyRestartOptions } from '../support/shell.ts';

/** Each way a dialog stands in front of the page, opened; `closable`: the first Escape closes it. */
const dialogs: Array<{ name: string; closable: boolean; locked?: boolean; open: (page: Page, sim: Simulator) => Promise<Locator> }> = [
  {
    name: 'the restart options, busy with a computer restart',
    closable: false,
    open: busyRestartOptions
  },
  {
    name: 'a modal popup',
    closable: false,
    open: async (page, sim) => {
      sim.station.showPopup({ message: '<p>Bitte Teil entnehmen.</p>', is_modal: true });
      const dialog = page.getByRole('dialog');
      await expect(dialog.getByText('Bitte Teil entnehmen.')).toBeVisible();
      return dialog;
    }
  },
  {
    name: 'the unlock dialog',
    closable: true,
    locked: true,
    open: async (page) => {
      await page.locator('footer').getByRole('button', { name: 'Unlock' }).click();
      const dialog = page.getByRole('dialog', { name: 'Entsperren' });
      await expect(dialog.locator('#password-input')).toBeFocused();
      return dialog;
    }
  }
];

test.describe('the host keys reach the host whatever is open', () => {
  for (const { name, closable, locked = false, open } of dialogs) {
    test(`over ${name}: F11 toggles full-screen, Escape twice relaunches`, async ({ page, backend, fakeHost }) => {
      const sim = await backend.start({ locked });
      await page.clock.install();
      await page.goto('/');
      await expect(page).toHaveURL(/\/home$/);
      // A still clock: the two Escape presses are always within the pairing time.
      await page.clock.pauseAt(Date.now() + 60_000);
      const dialog = await open(page, sim);

      await page.keyboard.press('F11');
      await expect.poll(() => fakeHost.callsOf('toggle_fullscreen').length).toBe(1);
      await page.keyboard.press('Escape');
      await expect(dialog).toHaveCount(closable ? 0 : 1);
      await page.keyboard.press('Escape');
      await expect.poll(() => fakeHost.callsOf('relaunch_appimage').length).toBe(1);
    });
  }
});

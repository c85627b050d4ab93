import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from '../host/harness.ts';

const exec = promisify(execFile);

/**
 * Waits until the screen, shot into `shot` by `screenshot`, shows the main page: its first grid cell holds a
 * camera picture once one is drawn, no longer one flat colour.
 */
export async function waitForMainPage(shot: string, screenshot: (path: string) => Promise<void>, timeoutMs = 30_000): Promise<void> {
  await waitFor('the main page to draw a camera picture', timeoutMs, async () => {
    await screenshot(shot);
    const cell = ['-crop', '300x200+170+160', '-format', '%[fx:standard_deviation]', 'info:'];
    return Number((await exec('convert', [shot, ...cell])).stdout) > 0.05;
  }, 500);
}

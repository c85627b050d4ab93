import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from '../host/harness.ts';

const exec = promisify(execFile);

/**
 * Waits until the terminal shows the main page: the simulator has served it a camera picture since this call
 * (the start-up screen asks for none), and the screen, shot into `shot` by `screenshot`, is drawn: the first
 * grid cell no longer one flat colour (a page that fails to draw leaves the screen black).
 */
export async function waitForMainPage(
  shot: string,
  screenshot: (path: string) => Promise<void>,
  picturesServed: () => number,
  timeoutMs = 30_000
): Promise<void> {
  const before = picturesServed();
  await waitFor('the main page to draw a camera picture', timeoutMs, async () => {
    if (picturesServed() === before) return false;
    await screenshot(shot);
    const cell = ['-crop', '300x200+170+160', '-format', '%[fx:standard_deviation]', 'info:'];
    return Number((await exec('convert', [shot, ...cell])).stdout) > 0.02;
  }, 500);
}

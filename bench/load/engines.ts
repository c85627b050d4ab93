// The two engines under load, each started on a chosen set of cores under the given X display and
// reachable the same way: a page script to evaluate, the UI's timing lines, the root of its process
// tree. terminal-app is its WebDriver test build, driven by Debian's WebKitWebDriver (the product
// takes no probe); the peer is Debian's Chromium headful in kiosk/app mode, reached over CDP.
import { chromium, type Browser } from '@playwright/test';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { until } from 'selenium-webdriver';
import { GroupProcess, waitFor, type Station } from '../../e2e/host/harness.ts';
import { findBelow } from './probe.ts';

/** The line the UI writes to its log once a minute about how fast new pictures reach the screen. */
export const TIMING_LINE = '[inspection] new pictures on screen after: ';

export interface RunningEngine {
  /** The process whose tree is measured. */
  root: number;
  /** Runs a function body (with `return`) in the page. */
  evaluate<T>(body: string): Promise<T>;
  timingLines(): string[];
  /** Everything the engine wrote to standard output and standard error so far. */
  output(): string;
  stop(): Promise<void>;
}

const DRIVER_PORT = 4444;

export async function startTerminalApp(station: Station, binary: string, cpus: string): Promise<RunningEngine> {
  const { driver: driverProcess, session } = await station.startDriven(DRIVER_PORT, { binary, cpus });
  await session.wait(until.urlIs('terminal://localhost/home'), 60_000);
  const root = await waitFor('the terminal-app process', 10_000, () => findBelow(driverProcess.pid, /terminal-app/));
  return {
    root,
    evaluate: <T>(body: string) => session.executeScript<T>(body),
    timingLines: () => driverProcess.output.split('\n').filter((line) => line.includes(TIMING_LINE)),
    output: () => driverProcess.output,
    stop: async () => {
      await session.quit().catch(() => undefined);
      await driverProcess.stop();
    }
  };
}

export async function startChromiumKiosk(station: Station, url: string, cpus: string): Promise<RunningEngine> {
  const profile = mkdtempSync(join(tmpdir(), 'bench-chromium-'));
  // --no-sandbox: the bench runs as root, where Chromium refuses its sandbox. The page's console goes to
  // standard error, as terminal-app's does.
  const args = ['-c', cpus, '/usr/bin/chromium', '--kiosk', `--app=${url}`, `--user-data-dir=${profile}`, '--no-first-run',
    '--no-default-browser-check', '--password-store=basic', '--no-sandbox', '--remote-debugging-port=0', '--enable-logging=stderr'];
  const browserProcess = await GroupProcess.start('chromium', 'taskset', args, { ...process.env, DISPLAY: station.display });
  let browser: Browser | undefined;
  const stop = async (): Promise<void> => {
    await browser?.close().catch(() => undefined);
    await browserProcess.stop();
    rmSync(profile, { recursive: true, force: true });
  };
  try {
    const port = await waitFor('Chromium to open its DevTools port', 30_000, () => {
      if (browserProcess.hasExited) throw new Error(`chromium exited: ${browserProcess.output}`);
      try {
        return readFileSync(join(profile, 'DevToolsActivePort'), 'utf8').split('\n')[0];
      } catch {
        return undefined;
      }
    });
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    const page = await waitFor('the UI page', 30_000, () => browser!.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith(url)));
    await page.waitForURL(/\/home$/, { timeout: 60_000 });
    return {
      root: browserProcess.pid,
      evaluate: <T>(body: string) => page.evaluate(`(() => { ${body} })()`) as Promise<T>,
      timingLines: () => browserProcess.output.split('\n').filter((line) => line.includes(TIMING_LINE)),
      output: () => browserProcess.output,
      stop
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

// The two engines the suite runs the same UI in: the real terminal-app (its WebDriver test build under
// Xvfb and openbox, so that the page can be read) and Debian's Chromium (headless, through Playwright).
// Both serve the scenarios through one interface; what only the host has (its web process, the screen)
// is there only for terminal-app.
import { execFile } from 'node:child_process';
import { chromium, type Browser, type Page } from '@playwright/test';
import { until, type WebDriver } from 'selenium-webdriver';
import { uiBuild } from '../support/paths.ts';
import { startStaticServer, type StaticServer } from '../support/staticServer.ts';
import { commandLine, descendants, pssKb, webProcesses } from '../host/proc.ts';
import { repoRoot, waitFor, type GroupProcess, type Station } from '../host/harness.ts';
import type { LogTally } from './logTally.ts';
import { INSTALL_PROBE, READ_PROBE, type ProbeReading } from './probe.ts';

export const pressWatch = `${repoRoot}build/e2e/tools/press_watch`;

type Box = { x: number; y: number; width: number; height: number };

/** Function body: where the sidebar's toggle button and the header logo are, and whether the sidebar is open. */
const LAYOUT = `
const box = (element) => { if (!element) return null; const r = element.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
return { toggle: box(document.querySelector('button[aria-label="Toggle sidebar"]')), logo: box(document.querySelector('header .logo')), open: document.querySelector('.dimmer') !== null };`;

type Layout = { toggle: Box | null; logo: Box | null; open: boolean };

export interface Engine {
  readonly name: 'terminal-app' | 'Chromium';
  /** Runs a function body in the page and returns what it returns. */
  evaluate<T>(body: string): Promise<T>;
  /** What the page logged (and for terminal-app all the host wrote). */
  readonly log: LogTally;
  /** Summed PSS of the web content processes in kB. */
  webProcessKb(): number;
  /**
   * Presses where the operator opens the sidebar (or, when it is open, closes it by pressing beside it)
   * and measures until the sidebar's change is drawn: null when nothing was drawn within `timeoutMs`.
   */
  pressSidebar(timeoutMs: number): Promise<number | null>;
  stop(): Promise<void>;
}

export async function installProbe(engine: Engine): Promise<void> {
  await engine.evaluate(INSTALL_PROBE);
}

export function readProbe(engine: Engine): Promise<ProbeReading> {
  return engine.evaluate<ProbeReading>(READ_PROBE);
}

export async function layoutOf(engine: Engine): Promise<Layout> {
  return engine.evaluate<Layout>(LAYOUT);
}

const centre = (box: Box) => ({ x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) });

/** Where a press opens or closes the sidebar: its toggle button, or the dimmed page over the header logo. */
async function pressTarget(engine: Engine): Promise<{ point: { x: number; y: number }; watch: Box; opening: boolean }> {
  const layout = await waitFor('the header to be laid out', 10_000, async () => {
    const found = await layoutOf(engine);
    return found.toggle && found.logo ? found : null;
  });
  return { point: centre(layout.open ? layout.logo! : layout.toggle!), watch: layout.logo!, opening: !layout.open };
}

/** The WebDriver test build of terminal-app on `station`, at the main page, its output counted in `log`. */
export async function startTerminal(station: Station, driverPort: number, log: LogTally): Promise<Engine> {
  const { driver, session } = await station.startDriven(driverPort);
  const engine = new TerminalEngine(station, driver, session, log);
  await session.wait(until.urlIs('terminal://localhost/home'), 60_000);
  return engine;
}

class TerminalEngine implements Engine {
  readonly name = 'terminal-app' as const;

  constructor(
    private readonly station: Station,
    readonly driver: GroupProcess,
    readonly session: WebDriver,
    readonly log: LogTally
  ) {
    driver.onOutput((chunk) => log.write(chunk));
  }

  evaluate<T>(body: string): Promise<T> {
    return this.session.executeScript<T>(body);
  }

  webProcessKb(): number {
    return webProcesses(this.driver.pid).reduce((total, pid) => total + pssKb(pid), 0);
  }

  async pressSidebar(timeoutMs: number): Promise<number | null> {
    const { point, watch } = await pressTarget(this);
    const args = [point.x, point.y, Math.round(watch.x), Math.round(watch.y), Math.round(watch.width), Math.round(watch.height), timeoutMs].map(String);
    const answer = await new Promise<string>((resolve, reject) =>
      execFile(pressWatch, args, { env: { ...process.env, DISPLAY: this.station.display }, timeout: timeoutMs + 10_000 }, (error, stdout, stderr) =>
        error ? reject(new Error(`press_watch failed: ${stderr || error.message} (build it: make build)`)) : resolve(stdout)
      )
    );
    const [outcome, ms] = answer.trim().split(' ');
    return outcome === 'changed' ? Number(ms) : null;
  }

  async stop(): Promise<void> {
    await this.session.quit().catch(() => {});
    await this.driver.stop();
    this.log.flush();
  }
}

/** Debian's Chromium showing the UI build from a local server, at the main page, its console counted in `log`. */
export async function startChromium(log: LogTally): Promise<Engine> {
  const server = await startStaticServer(uiBuild);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const engine = new ChromiumEngine(server, browser, page, log);
  await page.goto(server.url);
  await page.waitForURL(/\/home$/, { timeout: 60_000 });
  return engine;
}

/**
 * Function body: arms the page to time the next press from its pointerdown to the first frame after
 * the sidebar's dimmer came or went; the result lands in window.__pressTime.
 */
const ARM_PRESS_TIMING = `
window.__pressTime = undefined;
const wasOpen = () => document.querySelector('.dimmer') !== null;
const before = wasOpen();
document.addEventListener('pointerdown', (down) => {
  const settle = () => requestAnimationFrame(() => setTimeout(() => { window.__pressTime = performance.now() - down.timeStamp; }, 0));
  if (wasOpen() !== before) return settle();
  const watch = new MutationObserver(() => { if (wasOpen() === before) return; watch.disconnect(); settle(); });
  watch.observe(document.body, { childList: true, subtree: true });
}, { once: true, capture: true });`;

class ChromiumEngine implements Engine {
  readonly name = 'Chromium' as const;

  constructor(
    private readonly server: StaticServer,
    private readonly browser: Browser,
    private readonly page: Page,
    readonly log: LogTally
  ) {
    // One console call may write several lines (the connection writes received messages in batches), as
    // the host's standard error shows them.
    page.on('console', (message) => {
      for (const line of message.text().split('\n')) log.line(line);
    });
    page.on('pageerror', (error) => log.line(`uncaught: ${error.stack ?? error.message}`));
  }

  evaluate<T>(body: string): Promise<T> {
    return this.page.evaluate<T>(`(() => {${body}\n})()`);
  }

  webProcessKb(): number {
    const renderers = descendants(process.pid).filter((pid) => /chromium.*--type=renderer/.test(commandLine(pid)));
    return renderers.reduce((total, pid) => total + pssKb(pid), 0);
  }

  async pressSidebar(timeoutMs: number): Promise<number | null> {
    const { point } = await pressTarget(this);
    await this.evaluate(ARM_PRESS_TIMING);
    await this.page.mouse.click(point.x, point.y);
    const measured = await waitFor('the press to be timed', timeoutMs, () => this.evaluate<number | undefined>('return window.__pressTime;'), 10).catch(() => null);
    return measured;
  }

  async stop(): Promise<void> {
    await this.browser.close();
    await this.server.close();
  }
}

// A burst of backend messages, then one defective part: how long after the part's last frame left the
// simulator its pictures are on screen, in Chromium and in terminal-app (the WebDriver test build under
// Xvfb). The burst is 10,000 frames of station messages of which every hundredth carries a value of 1
// to 8 MB; it is sent as fast as the connection takes it. Also the bytes of log that the burst made: the
// console lines Chromium reports, and terminal-app's standard output and error (where its web view
// writes the console). Asserts nothing.
//
//   node --import tsx bench/message-burst.ts [frames] [runs per engine]
import { chromium } from '@playwright/test';
import { setTimeout as delay } from 'node:timers/promises';
import { until } from 'selenium-webdriver';
import type { Simulator } from '../sim/src/index.ts';
import { uiBuild } from '../e2e/support/paths.ts';
import { startStaticServer } from '../e2e/support/staticServer.ts';
import { startStation, waitFor, type Station } from '../e2e/host/harness.ts';

const frames = Number(process.argv[2] ?? 10_000);
const runs = Number(process.argv[3] ?? 3);
const cameras = 4;
const MB = 1024 * 1024;
const DRIVER_PORT = 4445;
/** The burst waits while more than this is still unsent, as a backend writing to a socket would. */
const PACE_BYTES = 16 * MB;

/** Notes in the page when every cell of the part shows its picture and one is framed as defective, one frame after. */
const WATCH_PART = `(() => {
  window.__partShownAt = null;
  const look = () => {
    const drawn = document.querySelectorAll('.cell .canvas > *').length;
    if (drawn >= ${cameras} && document.querySelector('.cell[data-verdict="defect"]')) {
      requestAnimationFrame(() => { window.__partShownAt = performance.timeOrigin + performance.now(); });
    } else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
})();`;

/** The i-th frame of the burst: ordinary station messages, and every hundredth with a large value. */
function burstFrame(i: number): [string, unknown] {
  const station = i % 8;
  if (i % 100 === 50) {
    const size = (1 + ((i / 100) | 0) % 8) * MB;
    return ['recording_state', { modus: 'default', state: 'recording', station, message: 'Aufnahme läuft', diagnostics: 'x'.repeat(size) }];
  }
  switch (i % 3) {
    case 0:
      return ['recording_state', { modus: 'default', state: 'recording', station, message: `Station ${station} wird aufgenommen` }];
    case 1:
      return ['info_text', { text: `Prüfplatz ${station} bereit` }];
    default:
      return ['is_online', true];
  }
}

interface Run {
  burstSeconds: number;
  burstMb: number;
  partMs: number;
  logBytes: number;
}

/** Sends the burst and then the part; resolves with the time until the page shows it. */
async function burstThenPart(sim: Simulator, shownAt: () => Promise<number | null>, logBytes: () => number): Promise<Run> {
  const logBefore = logBytes();
  const started = performance.now();
  let bytes = 0;
  for (let i = 0; i < frames; i += 1) {
    const [type, payload] = burstFrame(i);
    sim.push(type, payload);
    bytes += type === 'recording_state' && i % 100 === 50 ? (payload as { diagnostics: string }).diagnostics.length : 100;
    while (sim.unsentBytes > PACE_BYTES) await delay(1);
    if (i % 1000 === 999) process.stderr.write(`  ${i + 1} frames, ${((performance.now() - started) / 1000).toFixed(1)} s\n`);
  }
  const burstSeconds = (performance.now() - started) / 1000;
  sim.sendPart({ defectRate: 1 });
  const sentAt = Date.now();
  const shown = await waitFor('the part on screen', 300_000, shownAt, 20);
  // The page may still be writing the burst's log lines when the part shows.
  await delay(2000);
  return { burstSeconds, burstMb: bytes / MB, partMs: shown - sentAt, logBytes: logBytes() - logBefore };
}

async function measureChromium(sim: Simulator): Promise<Run[]> {
  const server = await startStaticServer(uiBuild);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
  const results: Run[] = [];
  try {
    for (let r = 0; r < runs; r += 1) {
      const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
      let logged = 0;
      page.on('console', (message) => (logged += message.text().length));
      await page.goto(server.url);
      await page.waitForURL(/\/home$/);
      await page.evaluate(WATCH_PART);
      results.push(await burstThenPart(sim, () => page.evaluate(() => (window as unknown as { __partShownAt: number | null }).__partShownAt), () => logged));
      await page.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  return results;
}

async function measureHost(station: Station): Promise<Run[]> {
  const results: Run[] = [];
  for (let r = 0; r < runs; r += 1) {
    const { driver, session } = await station.startDriven(DRIVER_PORT);
    try {
      await session.wait(until.urlIs('terminal://localhost/home'), 30_000);
      await session.executeScript(WATCH_PART);
      results.push(
        await burstThenPart(station.sim, () => session.executeScript<number | null>('return window.__partShownAt'), () => driver.output.length)
      );
      if (driver.hasExited) throw new Error(`WebKitWebDriver ended during the burst:\n${driver.output.slice(-4000)}`);
    } finally {
      await session.quit().catch(() => {});
      await driver.stop();
    }
  }
  return results;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function table(engine: string, results: Run[]): void {
  for (const [i, run] of results.entries()) {
    console.log(
      `| ${engine} | ${i + 1} | ${run.burstMb.toFixed(0)} MB in ${run.burstSeconds.toFixed(1)} s | ${run.partMs.toFixed(0)} ms | ${(run.logBytes / 1024).toFixed(0)} KB |`
    );
  }
  console.log(`| ${engine} | median | | ${median(results.map((run) => run.partMs)).toFixed(0)} ms | |`);
}

async function main(): Promise<void> {
  const station = await startStation({ simulator: { cameras, looks: 2, logMessages: false, log: () => undefined } });
  try {
    await station.sim.picturesReady;
    const inChromium = await measureChromium(station.sim);
    const inHost = await measureHost(station);
    console.log(`\n${frames} frames, every hundredth with a value of 1 to 8 MB, then one defective part of ${cameras} pictures\n`);
    console.log('| engine | run | burst sent | part on screen after its last frame | log written during the burst |');
    console.log('|---|---|---|---|---|');
    table('Chromium (headless)', inChromium);
    table('terminal-app (Xvfb)', inHost);
  } finally {
    await station.stop();
  }
}

await main();

// The inspection screen at line rate: the simulator sends 8 perspectives of 2448 x 2048 pictures, each
// with 20 outlines of 100 points, at 2 parts per second. In both engines the UI's own once-a-minute
// timing line: from the grid naming a batch's pictures to the frame after the last of them is on screen
// with its outlines. Chromium (headless, software compositing): long tasks over 50 ms per minute, memory
// and CPU. terminal-app under Xvfb: summed PSS and CPU of the process tree after 1 and after N minutes,
// and a screenshot. Asserts nothing.
//
//   node --import tsx bench/inspection-load.ts [chromium seconds] [terminal-app minutes]
import { chromium, type Page } from '@playwright/test';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { uiBuild } from '../e2e/support/paths.ts';
import { startStaticServer } from '../e2e/support/staticServer.ts';
import { commandLine, descendants, pssKb } from '../e2e/host/proc.ts';
import { repoRoot, requireHostBinary, startStation, type Station } from '../e2e/host/harness.ts';

const chromiumSeconds = Number(process.argv[2] ?? 130);
const hostMinutes = Number(process.argv[3] ?? 10);
const outDir = join(repoRoot, 'out');
/** The line the UI writes to its log once a minute about how fast new pictures reach the screen. */
const TIMING_LINE = '[inspection] new pictures on screen after: ';

const load = {
  mode: 'endless' as const,
  rate: 120,
  cameras: 8,
  stations: 8,
  imageSize: { width: 2448, height: 2048 },
  defectRate: 1,
  annotations: 20,
  outlinePoints: 100,
  looks: 4
};


/** Collects the page's long tasks from before the UI starts. */
const LONG_TASKS = `window.__longTasks = [];
new PerformanceObserver((list) => { for (const entry of list.getEntries()) window.__longTasks.push(entry.duration); })
  .observe({ type: 'longtask', buffered: true });`;

/** The measurements of the UI's timing lines: median, 95th percentile, updates. */
function timingOf(line: string | undefined): string {
  return line === undefined ? '-' : line.slice(line.indexOf(TIMING_LINE) + TIMING_LINE.length);
}

async function measureChromium(): Promise<void> {
  const server = await startStaticServer(uiBuild);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
  const startedAt = performance.now();
  try {
    const page: Page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.addInitScript({ content: LONG_TASKS });
    const timingLines: string[] = [];
    page.on('console', (message) => {
      if (message.text().startsWith(TIMING_LINE)) timingLines.push(message.text());
    });
    await page.goto(server.url);
    await page.waitForURL(/\/home$/);
    await page.waitForSelector('img.picture', { timeout: 30_000 });
    await delay(chromiumSeconds * 1000);
    const longTasks = await page.evaluate(() => (window as unknown as { __longTasks: number[] }).__longTasks);
    const tree = descendants(process.pid).filter((pid) => commandLine(pid).includes('chromium'));
    const pss = tree.reduce((total, pid) => total + pssKb(pid), 0) / 1024;
    const cpu = tree.reduce((total, pid) => total + cpuSeconds(pid), 0);
    const minutes = (performance.now() - startedAt) / 60_000;
    console.log(`\nChromium ${browser.version()}, headless, 1280 x 800, ${chromiumSeconds} s under load\n`);
    console.log('| measure | value |');
    console.log('|---|---|');
    timingLines.forEach((line, i) => console.log(`| UI timing line, minute ${i + 1} | ${timingOf(line)} |`));
    console.log(`| long tasks over 50 ms per minute | ${(longTasks.length / minutes).toFixed(1)} (longest ${Math.max(0, ...longTasks).toFixed(0)} ms) |`);
    console.log(`| summed PSS of the browser's process tree at the end | ${pss.toFixed(0)} MB |`);
    console.log(`| CPU of the tree, whole run | ${((cpu / (minutes * 60)) * 100).toFixed(0)} % of one core |`);
  } finally {
    await browser.close();
    await server.close();
  }
}

/** CPU seconds (user + system) of a process from /proc; 0 once it is gone. */
function cpuSeconds(pid: number): number {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return (Number(fields[11]) + Number(fields[12])) / 100;
  } catch {
    return 0;
  }
}

function treeOf(pid: number): number[] {
  return [pid, ...descendants(pid)];
}

async function measureHost(station: Station): Promise<void> {
  await requireHostBinary();
  mkdirSync(outDir, { recursive: true });
  const host = await station.startHost();
  const rows: string[] = [];
  const sample = (label: string, sinceCpu: number, sinceAt: number): { cpu: number; at: number } => {
    const tree = treeOf(host.pid);
    const pss = tree.reduce((total, pid) => total + pssKb(pid), 0) / 1024;
    const cpu = tree.reduce((total, pid) => total + cpuSeconds(pid), 0);
    const at = performance.now();
    const share = (cpu - sinceCpu) / ((at - sinceAt) / 1000);
    const last = host.output.split('\n').filter((line) => line.includes(TIMING_LINE)).at(-1);
    rows.push(`| ${label} | ${pss.toFixed(0)} MB | ${(share * 100).toFixed(0)} % of one core | ${timingOf(last)} |`);
    return { cpu, at };
  };
  try {
    let last = { cpu: 0, at: performance.now() };
    await delay(60_000);
    if (host.hasExited) throw new Error(`terminal-app exited:\n${host.output}`);
    last = sample('after 1 minute', last.cpu, last.at);
    await station.screenshot(join(outDir, 'bench-inspection-load.png'));
    await delay(Math.max(0, hostMinutes - 1) * 60_000);
    if (host.hasExited) throw new Error(`terminal-app exited:\n${host.output}`);
    sample(`after ${hostMinutes} minutes`, last.cpu, last.at);
    console.log(`\nterminal-app under Xvfb, ${hostMinutes} minutes under load; screenshot in out/bench-inspection-load.png\n`);
    console.log("| when | summed PSS of the process tree | CPU of the tree since the last row | the UI's last timing line |");
    console.log('|---|---|---|---|');
    for (const row of rows) console.log(row);
  } finally {
    await host.stop();
  }
}

async function main(): Promise<void> {
  const station = await startStation({ simulator: { ...load, autoplay: true, logMessages: false, log: () => undefined } });
  console.log(`load: ${load.cameras} perspectives of ${load.imageSize.width} x ${load.imageSize.height}, ` +
    `${load.annotations} outlines of ${load.outlinePoints} points per image, ${load.rate / 60} parts per second (${load.mode} mode)`);
  try {
    await measureChromium();
    await measureHost(station);
  } finally {
    await station.stop();
  }
}

await main();

// The inspection screen at line rate: the simulator sends 8 perspectives of 2448 x 2048 pictures (about
// 1 MB JPEGs), each with 20 outlines of 100 points, at 2 parts per second. Each engine runs headful under
// its own Xvfb and openbox, pinned with taskset to 6 and then to 2 cores (the simulator and this script
// run on the other cores), one after the other: terminal-app (its WebDriver test build) and Debian's
// Chromium in kiosk/app mode showing the same UI. Per run, after a warm-up: the summed PSS (and USS) of
// the engine's process tree every 10 s, given as median and range; the tree's CPU; in the page, the
// lateness of a 20 ms timer and the interval between animation frames; the UI's own timing line of new
// pictures on screen. The floor: a plain libjpeg-turbo decode of the same pictures, full size and
// DCT-scaled, in the same run. And from outside the engine: each part stamped when the simulator sends it,
// the X framebuffer polled through MIT-SHM until every cell shows a picture again, and the share of each
// part's cycle that a cell shows a picture. One table with ratios to the peer and to the floor. Asserts
// nothing. terminal-app takes camera pictures through its host's picture endpoint (the native path); the
// Chromium peer loads them itself (the direct path), as does a build from before the endpoint given as a
// variant.
//
//   node --import tsx bench/inspection-load.ts
//   INSPECTION_MINUTES  measured minutes per run (default 5)
//   INSPECTION_CORES    core counts, in order (default "6,2")
//   INSPECTION_VARIANTS other WebDriver test builds of terminal-app measured beside it, "label=path,..."
//                       (the direct path: a build from before the picture endpoint)
//   INSPECTION_PEER     "0" leaves the Chromium peer out (comparing variants of terminal-app only)
//   INSPECTION_HOST     "0" leaves this tree's terminal-app out (measuring the peer, or variants, only)
//   INSPECTION_PEER_UI  the UI build the Chromium peer shows (default: this tree's)
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { cpus } from 'node:os';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { uiBuild } from '../e2e/support/paths.ts';
import { startStaticServer } from '../e2e/support/staticServer.ts';
import { automationBinary, repoRoot, requireBinary, startStation, waitFor, type Station } from '../e2e/host/harness.ts';
import { fetchPictures, measureFloor, type FloorDecode } from './load/floor.ts';
import { READ_PROBE, START_PROBE, TreeCpu, treeMemory, type Memory, type ProbeResult } from './load/probe.ts';
import { startChromiumKiosk, startTerminalApp, type RunningEngine } from './load/engines.ts';
import { buildScreenPoll, outsideFigures, pollScreen, type Box, type OutsideFigures } from './load/outside.ts';

const minutes = Number(process.env.INSPECTION_MINUTES ?? 5);
const coreCounts = (process.env.INSPECTION_CORES ?? '6,2').split(',').map(Number);
const variants = (process.env.INSPECTION_VARIANTS ?? '').split(',').filter(Boolean).map((entry) => {
  const [label, path] = entry.split('=');
  return { label, path };
});
const withPeer = process.env.INSPECTION_PEER !== '0';
const withHost = process.env.INSPECTION_HOST !== '0';
const peerUi = process.env.INSPECTION_PEER_UI ?? uiBuild;
const WARM_UP_MS = 30_000;
const SAMPLE_MS = 10_000;
const outDir = join(repoRoot, 'out', 'bench');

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
const partsPerSecond = load.rate / 60;

interface Engine {
  name: string;
  start(station: Station, cpus: string): Promise<RunningEngine>;
}

interface Run {
  engine: string;
  cores: number;
  memory: Memory[];
  cpuSeconds: number;
  seconds: number;
  probe: ProbeResult;
  timing: Array<{ median: number; p95: number; updates: number }>;
  outside: OutsideFigures;
  /** CPU seconds over the measured window by kind of process. */
  cpuByKind: Record<string, number>;
}

const median = (values: number[]): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? Number.NaN : sorted[Math.floor(sorted.length / 2)];
};

function parseTiming(line: string): { median: number; p95: number; updates: number } | null {
  const match = /median (\d+) ms, 95th percentile (\d+) ms over (\d+) updates/.exec(line);
  return match ? { median: Number(match[1]), p95: Number(match[2]), updates: Number(match[3]) } : null;
}

/** The engines' cores from 0 up; this script and the simulator keep to the cores above them. */
function pinSelf(highest: number): void {
  const last = cpus().length - 1;
  if (last <= highest) return;
  execFileSync('taskset', ['-a', '-p', '-c', `${highest + 1}-${last}`, String(process.pid)], { stdio: 'ignore' });
}

/** Each run on a station of its own: a fresh simulator, Xvfb and openbox; `sends` gets the moment each part goes out. */
const stationUnderLoad = (sends: bigint[] = []): Promise<Station> =>
  startStation({
    simulator: {
      ...load,
      autoplay: true,
      logMessages: false,
      log: (line) => {
        if (/\[sim\] part \d+ sent:/.test(line)) sends.push(process.hrtime.bigint());
      }
    }
  });

let screenPoll = '';

async function measure(engine: Engine, cores: number): Promise<Run> {
  const sends: bigint[] = [];
  const station = await stationUnderLoad(sends);
  try {
    const running = await engine.start(station, `0-${cores - 1}`);
    try {
      return await measureRunning(running, `${engine.name.replace(/\W+/g, '-')}-${cores}cores`, station, sends).then(
        (measured) => ({ engine: engine.name, cores, ...measured })
      );
    } finally {
      await running.stop();
    }
  } finally {
    await station.stop();
  }
}

/** After a warm-up: memory every 10 s, CPU over the whole window, the page's probe and timing lines. */
async function measureRunning(running: RunningEngine, shotName: string, station: Station, sends: bigint[]): Promise<Omit<Run, 'engine' | 'cores'>> {
  await waitFor('pictures on screen', 60_000, () =>
    running.evaluate<number>("return document.querySelectorAll('.picture[data-src*=\"/frame/\"]').length").then((n) => n > 0)
  );
  await delay(WARM_UP_MS);
  const boxes = await waitFor('all pictures on screen', 30_000, async () => {
    const shown = await running.evaluate<Box[]>(PICTURE_BOXES);
    return shown.length === load.cameras ? shown : undefined;
  });
  const polling = pollScreen(screenPoll, station.display, minutes * 60, boxes);
  await running.evaluate(START_PROBE);
  const linesBefore = running.timingLines().length;
  const cpu = new TreeCpu(running.root);
  const cpuStart = cpu.read();
  const kindsStart = cpu.byKind();
  const start = performance.now();
  const memory: Memory[] = [];
  const samples = Math.round((minutes * 60_000) / SAMPLE_MS);
  for (let i = 0; i < samples; i++) {
    await delay(SAMPLE_MS);
    memory.push(treeMemory(running.root));
    cpu.read();
    if (i === Math.floor(samples / 2)) await station.screenshot(join(outDir, `inspection-${shotName}.png`));
  }
  const cpuSeconds = cpu.read() - cpuStart;
  const cpuByKind = Object.fromEntries(Object.entries(cpu.byKind()).map(([kind, seconds]) => [kind, seconds - (kindsStart[kind] ?? 0)]));
  const seconds = (performance.now() - start) / 1000;
  const probe = await running.evaluate<ProbeResult>(READ_PROBE);
  const timing = running.timingLines().slice(linesBefore).map(parseTiming).filter((t) => t !== null);
  const outside = outsideFigures(sends, await polling, load.cameras);
  return { memory, cpuSeconds, seconds, probe, timing, outside, cpuByKind };
}

/** The drawing boxes of the cells' pictures, in screen pixels (the engines run full-screen). */
const PICTURE_BOXES = `return [...document.querySelectorAll('.canvas .box')].map((e) => {
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
});`;

const percentile = (values: number[], p: number): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? Number.NaN : sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};

const mb = (kb: number): string => (kb / 1024).toFixed(0);
const fixed = (value: number, digits = 1): string => (Number.isFinite(value) ? value.toFixed(digits) : '-');

function printTable(runs: Run[], floor: FloorDecode[]): void {
  const [full, scaled] = floor;
  const floorPerPart = (f: FloorDecode): number => f.msPerPicture * load.cameras;
  const peerOf = (run: Run): Run | undefined => runs.find((r) => r.engine === 'Chromium kiosk' && r.cores === run.cores);
  const pss = (run: Run): number => median(run.memory.map((m) => m.pssKb));
  const cpuPerPart = (run: Run): number => (run.cpuSeconds * 1000) / (run.seconds * partsPerSecond);
  console.log(`\n${minutes} measured minutes per run after ${WARM_UP_MS / 1000} s of warm-up, PSS every ${SAMPLE_MS / 1000} s; ` +
    `${load.rate} parts (batches) sent per minute\n`);
  console.log('| engine | cores | tree PSS median (min–max) MB | USS median MB | CPU % of a core | CPU per part ms | × floor full | × floor 1/8 | ' +
    'timer late > 50 ms /min | frames late ≥ 100 ms /min | new pictures on screen median / worst p95 ms | parts shown /min | ' +
    'outside: all cells drawn median / p95 ms (parts missed) | outside: share of cycle a cell shows a picture, median / p5 % | poll Hz | PSS × peer | CPU × peer |');
  console.log('|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|');
  for (const run of runs) {
    const pssKb = run.memory.map((m) => m.pssKb);
    const perMinute = (count: number): string => fixed((count / run.probe.seconds) * 60);
    const peer = peerOf(run);
    const shown = run.timing.length > 0 ? fixed(run.timing.reduce((sum, t) => sum + t.updates, 0) / run.timing.length, 0) : '-';
    const onScreen = run.timing.length > 0 ? `${median(run.timing.map((t) => t.median))} / ${Math.max(...run.timing.map((t) => t.p95))}` : '-';
    console.log(`| ${run.engine} | ${run.cores} | ${mb(pss(run))} (${mb(Math.min(...pssKb))}–${mb(Math.max(...pssKb))}) | ` +
      `${mb(median(run.memory.map((m) => m.ussKb)))} | ${fixed((run.cpuSeconds / run.seconds) * 100, 0)} | ${fixed(cpuPerPart(run), 0)} | ` +
      `${fixed(cpuPerPart(run) / floorPerPart(full), 2)} | ${fixed(cpuPerPart(run) / floorPerPart(scaled), 2)} | ` +
      `${perMinute(run.probe.timerLateOver50)} (max ${fixed(run.probe.timerLateMax, 0)} ms) | ${perMinute(run.probe.framesLate100)} (max gap ${fixed(run.probe.frameGapMax, 0)} ms) | ` +
      `${onScreen} | ${shown} | ${fixed(median(run.outside.onScreen), 0)} / ${fixed(percentile(run.outside.onScreen, 0.95), 0)} (${run.outside.missed}) | ` +
      `${fixed(median(run.outside.shown) * 100, 0)} / ${fixed(percentile(run.outside.shown, 0.05) * 100, 0)} | ${fixed(run.outside.pollHz, 0)} | ` +
      `${peer ? fixed(pss(run) / pss(peer), 2) : '-'} | ${peer ? fixed(cpuPerPart(run) / cpuPerPart(peer), 2) : '-'} |`);
  }
  for (const f of floor) {
    console.log(`| libjpeg-turbo floor ${f === full ? 'full size' : `DCT-scaled 1/${f.denom}`} (${f.width} x ${f.height}) | 1 | | | | ` +
      `${fixed(floorPerPart(f), 0)} (${fixed(f.msPerPicture, 1)} per picture) | | | | | | | | | | | |`);
  }
}

/** The floor's pictures: what the image server shows for two parts (the simulator varies its looks). */
async function floorOfTheLoad(): Promise<FloorDecode[]> {
  const station = await stationUnderLoad();
  try {
    await delay(3000);
    const pictures = await fetchPictures(station.sim.imagePort, load.cameras, join(outDir, 'pictures'), 'a');
    await delay(1000);
    pictures.push(...(await fetchPictures(station.sim.imagePort, load.cameras, join(outDir, 'pictures'), 'b')));
    return await measureFloor(join(repoRoot, 'bench', 'load', 'jpeg-floor.c'), outDir, '0', pictures, [1, 8]);
  } finally {
    await station.stop();
  }
}

/** Where each engine's memory and CPU sit: the median PSS and the CPU per part of each kind of process. */
function printSplit(runs: Run[]): void {
  console.log('\n| engine | cores | median PSS by process, MB | CPU per part by process, ms |');
  console.log('|---|---|---|---|');
  for (const run of runs) {
    const kinds = [...new Set(run.memory.flatMap((m) => Object.keys(m.byProcess)))];
    const parts = kinds
      .map((kind) => ({ kind, kb: median(run.memory.map((m) => m.byProcess[kind] ?? 0)) }))
      .sort((a, b) => b.kb - a.kb)
      .map(({ kind, kb }) => `${kind} ${mb(kb)}`);
    const cpu = Object.entries(run.cpuByKind)
      .filter(([kind, seconds]) => kind !== 'bwrap' && seconds > 0)
      .sort((a, b) => b[1] - a[1])
      .map(([kind, seconds]) => `${kind} ${fixed((seconds * 1000) / (run.seconds * partsPerSecond), 0)}`);
    console.log(`| ${run.engine} | ${run.cores} | ${parts.join(', ')} | ${cpu.join(', ')} |`);
  }
}

async function main(): Promise<void> {
  if (withHost) await requireBinary(automationBinary);
  for (const variant of variants) await requireBinary(variant.path);
  mkdirSync(outDir, { recursive: true });
  screenPoll = await buildScreenPoll(join(repoRoot, 'bench', 'load', 'screen-poll.c'), outDir);
  pinSelf(Math.max(...coreCounts) - 1);
  const ui = await startStaticServer(peerUi);
  console.log(`load: ${load.cameras} perspectives of ${load.imageSize.width} x ${load.imageSize.height}, ` +
    `${load.annotations} outlines of ${load.outlinePoints} points per image, ${partsPerSecond} parts per second (${load.mode} mode); ` +
    `the peer shows ${peerUi}`);
  try {
    const floor = await floorOfTheLoad();
    const engines: Engine[] = [
      ...(withHost ? [{ name: 'terminal-app', start: (station: Station, cpus: string) => startTerminalApp(station, automationBinary, cpus) }] : []),
      ...variants.map((v) => ({ name: `terminal-app ${v.label}`, start: (station: Station, cpus: string) => startTerminalApp(station, v.path, cpus) })),
      ...(withPeer ? [{ name: 'Chromium kiosk', start: (station: Station, cpus: string) => startChromiumKiosk(station, ui.url, cpus) }] : [])
    ];
    const runs: Run[] = [];
    for (const cores of coreCounts) {
      for (const engine of engines) {
        console.log(`measuring ${engine.name} on ${cores} cores ...`);
        runs.push(await measure(engine, cores));
      }
    }
    printTable(runs, floor);
    printSplit(runs);
    console.log(`\nscreenshots in ${outDir}`);
  } finally {
    await ui.close();
  }
}

await main();

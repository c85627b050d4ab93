// The soak (`make soak`, never in CI): terminal-app at the line rate for hours. Each minute the PSS, the USS
// and the anonymous memory of every process of the host's tree and the UI's own timing line go into a CSV;
// at the end a plot of them over time is written as an image, the drift per hour of each is fitted through
// the medians of ten-minute windows after the warm-up, and the run fails when the web process's anonymous
// memory drifts by more than its bound. PSS and USS alone mislead on a shared machine: they move whenever
// another process maps or unmaps the same libraries.
//
//   node --import tsx e2e/reliability/soak.ts [hours, fractions allowed] [output directory] [seconds between samples]
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import sharp from 'sharp';
import { commandLine, descendants, memoryKb } from '../host/proc.ts';
import { repoRoot, startStation } from '../host/harness.ts';
import { bounds } from './bounds.ts';
import { largest, smallest } from './report.ts';
import { driftPerHour, SHORTEST_FIT_MINUTES, WARM_UP_MINUTES, WINDOW_MINUTES, windowMedians, type Series } from './drift.ts';
import { FIGURES, plotSvg, type Figures, type Sample } from './soakPlot.ts';

const hours = Number(process.argv[2] ?? 4);
const outDir = process.argv[3] ?? join(repoRoot, 'out', 'soak');
const SAMPLE_MS = Number(process.argv[4] ?? 60) * 1000;
const TIMING_LINE = '[inspection] new pictures on screen after: ';
/** The host's output is held only this far back: the page logs every message it receives, for hours. */
const OUTPUT_KEPT_CHARS = 4_000_000;

if (!(hours > 0) || !(SAMPLE_MS > 0)) {
  console.error(`soak: hours and seconds between samples must be positive numbers (got "${process.argv[2]}", "${process.argv[4]}")`);
  process.exit(2);
}

/** The station's line rate: 8 cameras of 2448 x 2048, one part a second, outlines on every defective image. */
const lineRate = {
  mode: 'endless' as const,
  rate: 60,
  cameras: 8,
  stations: 8,
  imageSize: { width: 2448, height: 2048 },
  defectRate: 0.5,
  annotations: 20,
  outlinePoints: 100,
  looks: 4
};

/** A process's role in the host's tree, as the CSV's column names it. */
function roleOf(pid: number, hostPid: number): string {
  if (pid === hostPid) return 'host';
  const command = commandLine(pid);
  if (/^\S*bwrap /.test(command) || command.startsWith('bwrap')) return 'sandbox';
  const match = /WebKit(\w+)Process/.exec(command);
  return match ? `${match[1].toLowerCase()} process` : (command.split(' ')[0].split('/').at(-1) ?? 'other');
}

const mb = (value: number): string => `${value.toFixed(0)} MB`;
const perHour = (drift: number | null): string =>
  drift === null ? `run longer than ${SHORTEST_FIT_MINUTES} minutes` : `${drift >= 0 ? '+' : ''}${drift.toFixed(1)} MB/h`;

async function main(): Promise<number> {
  mkdirSync(outDir, { recursive: true });
  const station = await startStation({ simulator: { ...lineRate, autoplay: true, logMessages: false, log: () => undefined } });
  const samples: Array<Sample & { timing: string }> = [];
  const roles = new Set<string>();
  const csvPath = join(outDir, 'soak.csv');
  const writeCsv = () => {
    const columns = [...roles].sort();
    const names = { pss: 'PSS', uss: 'USS', anonymous: 'anonymous' };
    const header = ['minute', ...columns.flatMap((role) => FIGURES.map((figure) => `${role} ${names[figure]} MB`)), 'UI timing line'];
    const rows = samples.map((sample) =>
      [
        sample.minute,
        ...columns.flatMap((role) => FIGURES.map((figure) => (sample.byRole.get(role)?.[figure] ?? 0).toFixed(1))),
        JSON.stringify(sample.timing)
      ].join(',')
    );
    writeFileSync(csvPath, `${header.join(',')}\n${rows.join('\n')}\n`);
  };
  console.log(`soak: ${hours} h at ${lineRate.rate / 60} part(s) per second, ${lineRate.cameras} cameras of ${lineRate.imageSize.width} x ${lineRate.imageSize.height}; samples in ${csvPath}`);
  try {
    const host = await station.startHost({ outputKeptChars: OUTPUT_KEPT_CHARS });
    const startedAt = performance.now();
    for (let sample = 1; sample * SAMPLE_MS <= hours * 3_600_000; sample++) {
      await delay(Math.max(0, startedAt + sample * SAMPLE_MS - performance.now()));
      const minute = Math.round((performance.now() - startedAt) / 600) / 100;
      if (host.hasExited) throw new Error(`terminal-app ended after ${minute} minutes:\n${host.output.slice(-3000)}`);
      const byRole = new Map<string, Figures>();
      const all = { pss: 0, uss: 0, anonymous: 0 };
      for (const pid of [host.pid, ...descendants(host.pid)]) {
        const role = roleOf(pid, host.pid);
        const kb = memoryKb(pid);
        const sum = byRole.get(role) ?? { pss: 0, uss: 0, anonymous: 0 };
        for (const figure of FIGURES) {
          sum[figure] += kb[figure] / 1024;
          all[figure] += kb[figure] / 1024;
        }
        byRole.set(role, sum);
      }
      byRole.set('all', all);
      for (const role of byRole.keys()) roles.add(role);
      const timing = host.output.split('\n').filter((line) => line.includes(TIMING_LINE)).at(-1) ?? '';
      samples.push({ minute, byRole, timing: timing.slice(timing.indexOf(TIMING_LINE) + TIMING_LINE.length) });
      writeCsv();
      console.log(`minute ${minute}: ${[...byRole].map(([role, { pss, uss, anonymous }]) => `${role} PSS ${mb(pss)} USS ${mb(uss)} anonymous ${mb(anonymous)}`).join(', ')}`);
      if (sample === 1) await station.screenshot(join(outDir, 'soak-start.png'));
    }
    await station.screenshot(join(outDir, 'soak-end.png'));
  } finally {
    await station.stop();
  }
  const columns = [...roles].sort();
  await sharp(Buffer.from(plotSvg(samples, columns))).png().toFile(join(outDir, 'memory.png'));
  console.log(`\nplot: ${join(outDir, 'memory.png')}\n`);
  const sampleMinutes = SAMPLE_MS / 60_000;
  const seriesOf = (role: string, figure: keyof Figures): Series => samples.map((sample) => [sample.minute, sample.byRole.get(role)?.[figure] ?? 0]);
  console.log(`drift per hour: medians of ${WINDOW_MINUTES}-minute windows after the first ${WARM_UP_MINUTES} minutes\n`);
  const heads = ['PSS', 'USS', 'anonymous'].flatMap((name) => [`${name} first`, `${name} last`, `${name} min-max`, `${name} drift`]);
  console.log(`| process | ${heads.join(' | ')} |`);
  console.log(`|---|${heads.map(() => '---|').join('')}`);
  for (const role of columns) {
    const cells = FIGURES.flatMap((figure) => {
      const series = seriesOf(role, figure);
      const values = series.map(([, value]) => value);
      return [mb(values[0]), mb(values.at(-1)!), `${smallest(values).toFixed(0)}-${mb(largest(values))}`, perHour(driftPerHour(series, sampleMinutes))];
    });
    console.log(`| ${role} | ${cells.join(' | ')} |`);
  }
  console.log(`\nlast UI timing line: ${samples.at(-1)?.timing ?? '-'}`);
  const medians = (series: Series): string => windowMedians(series, sampleMinutes).map(([minute, value]) => `minute ${minute.toFixed(0)} ${mb(value)}`).join(', ') || '-';
  const webAnonymous = seriesOf('web process', 'anonymous');
  console.log(`web process USS, window medians: ${medians(seriesOf('web process', 'uss'))}`);
  console.log(`web process anonymous memory, window medians: ${medians(webAnonymous)}`);
  // The verdict is the anonymous memory (heaps, the page's objects, pixels): the USS counts the pages of
  // libraries too, and they turn shared and leave it whenever another process on the machine maps the same
  // libraries (a second terminal-app, a browser under test), by more than a hundred MB at a time.
  const limit = bounds.soak.webAnonymousDriftMbPerHour;
  const webDrift = driftPerHour(webAnonymous, sampleMinutes);
  if (webDrift === null) {
    console.log(`\nFAILED: no verdict, the web process's drift needs a run of at least ${SHORTEST_FIT_MINUTES} minutes`);
    return 1;
  }
  if (webDrift > limit) {
    console.log(`\nFAILED: the web process's anonymous memory drifts by ${perHour(webDrift)}, more than ${limit} MB/h`);
    return 1;
  }
  console.log(`\npassed: the web process's anonymous memory drifts by ${perHour(webDrift)} (bound ${limit} MB/h)`);
  return 0;
}

process.exitCode = await main();

// The soak (`make soak`, never in CI): terminal-app at the line rate for hours. Each minute the PSS of
// every process of the host's tree and the UI's own timing line go into a CSV; at the end a plot of
// memory over time is written as an image, and the drift per hour is fitted through the medians of
// ten-minute windows (the web process's garbage collector swings it by hundreds of MB, so single samples
// would fit the saw-tooth), after the first window, which holds the start-up.
//
//   node --import tsx e2e/reliability/soak.ts [hours] [output directory] [seconds between samples]
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import sharp from 'sharp';
import { commandLine, descendants, pssKb } from '../host/proc.ts';
import { repoRoot, startStation } from '../host/harness.ts';
import { median } from './report.ts';

const hours = Number(process.argv[2] ?? 4);
const outDir = process.argv[3] ?? join(repoRoot, 'out', 'soak');
const SAMPLE_MS = Number(process.argv[4] ?? 60) * 1000;
const WINDOW_MINUTES = 10;
const TIMING_LINE = '[inspection] new pictures on screen after: ';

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

/** `minute`: minutes since the host started. */
type Sample = { minute: number; byRole: Map<string, number>; timing: string };

/** Least-squares slope of y over x. */
function slope(points: Array<[number, number]>): number {
  const n = points.length;
  const mx = points.reduce((sum, [x]) => sum + x, 0) / n;
  const my = points.reduce((sum, [, y]) => sum + y, 0) / n;
  const sxy = points.reduce((sum, [x, y]) => sum + (x - mx) * (y - my), 0);
  const sxx = points.reduce((sum, [x]) => sum + (x - mx) ** 2, 0);
  return sxx === 0 ? 0 : sxy / sxx;
}

/** MB per hour through the medians of ten-minute windows, leaving out the first window; null when too short. */
function driftPerHour(series: Array<[number, number]>): number | null {
  const windows = new Map<number, number[]>();
  for (const [minute, mb] of series) {
    const window = Math.floor(minute / WINDOW_MINUTES);
    if (window === 0) continue;
    windows.set(window, [...(windows.get(window) ?? []), mb]);
  }
  if (windows.size < 2) return null;
  const points = [...windows].map(([window, values]): [number, number] => [(window + 0.5) * WINDOW_MINUTES, median(values)]);
  return slope(points) * 60;
}

const colours = ['#d62728', '#1f77b4', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#17becf'];

function plotSvg(samples: Sample[], roles: string[]): string {
  const width = 1200;
  const height = 600;
  const pad = { left: 70, right: 220, top: 30, bottom: 50 };
  const maxMinute = Math.max(1, ...samples.map((sample) => sample.minute));
  const maxMb = Math.max(1, ...samples.flatMap((sample) => roles.map((role) => sample.byRole.get(role) ?? 0)));
  const x = (minute: number) => pad.left + (minute / maxMinute) * (width - pad.left - pad.right);
  const y = (mb: number) => height - pad.bottom - (mb / maxMb) * (height - pad.top - pad.bottom);
  const lines = roles.map((role, i) => {
    const points = samples.map((sample) => `${x(sample.minute).toFixed(1)},${y(sample.byRole.get(role) ?? 0).toFixed(1)}`).join(' ');
    return `<polyline fill="none" stroke="${colours[i % colours.length]}" stroke-width="2" points="${points}"/>` +
      `<text x="${width - pad.right + 15}" y="${pad.top + 20 + i * 22}" fill="${colours[i % colours.length]}" font-size="15">${role}</text>`;
  });
  const ticks = Array.from({ length: 6 }, (_, i) => {
    const mb = (maxMb * i) / 5;
    const minute = (maxMinute * i) / 5;
    return `<text x="${pad.left - 8}" y="${y(mb) + 5}" text-anchor="end" font-size="13">${mb.toFixed(0)}</text>` +
      `<line x1="${pad.left}" x2="${width - pad.right}" y1="${y(mb)}" y2="${y(mb)}" stroke="#ddd"/>` +
      `<text x="${x(minute)}" y="${height - pad.bottom + 20}" text-anchor="middle" font-size="13">${minute.toFixed(0)}</text>`;
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" font-family="DejaVu Sans, sans-serif">` +
    `<rect width="100%" height="100%" fill="#fff"/>${ticks.join('')}${lines.join('')}` +
    `<text x="${pad.left}" y="20" font-size="16">PSS (MB) of terminal-app's processes over minutes at the line rate</text>` +
    `<text x="${(pad.left + width - pad.right) / 2}" y="${height - 10}" text-anchor="middle" font-size="14">minutes</text></svg>`;
}

async function main(): Promise<void> {
  mkdirSync(outDir, { recursive: true });
  const station = await startStation({ simulator: { ...lineRate, autoplay: true, logMessages: false, log: () => undefined } });
  const samples: Sample[] = [];
  const roles = new Set<string>();
  const csvPath = join(outDir, 'soak.csv');
  const writeCsv = () => {
    const columns = [...roles].sort();
    const rows = samples.map((sample) => [sample.minute, ...columns.map((role) => (sample.byRole.get(role) ?? 0).toFixed(1)), JSON.stringify(sample.timing)].join(','));
    writeFileSync(csvPath, `${['minute', ...columns.map((role) => `${role} PSS MB`), 'UI timing line'].join(',')}\n${rows.join('\n')}\n`);
  };
  console.log(`soak: ${hours} h at ${lineRate.rate / 60} part(s) per second, ${lineRate.cameras} cameras of ${lineRate.imageSize.width} x ${lineRate.imageSize.height}; samples in ${csvPath}`);
  try {
    const host = await station.startHost();
    const startedAt = performance.now();
    for (let sample = 1; sample * SAMPLE_MS <= hours * 3_600_000; sample++) {
      await delay(Math.max(0, startedAt + sample * SAMPLE_MS - performance.now()));
      const minute = Math.round((performance.now() - startedAt) / 600) / 100;
      if (host.hasExited) throw new Error(`terminal-app ended after ${minute} minutes:\n${host.output.slice(-3000)}`);
      const byRole = new Map<string, number>();
      for (const pid of [host.pid, ...descendants(host.pid)]) {
        const role = roleOf(pid, host.pid);
        byRole.set(role, (byRole.get(role) ?? 0) + pssKb(pid) / 1024);
      }
      byRole.set('all', [...byRole.values()].reduce((total, mb) => total + mb, 0));
      for (const role of byRole.keys()) roles.add(role);
      const timing = host.output.split('\n').filter((line) => line.includes(TIMING_LINE)).at(-1) ?? '';
      samples.push({ minute, byRole, timing: timing.slice(timing.indexOf(TIMING_LINE) + TIMING_LINE.length) });
      writeCsv();
      console.log(`minute ${minute}: ${[...byRole].map(([role, mb]) => `${role} ${mb.toFixed(0)} MB`).join(', ')}`);
      if (sample === 1) await station.screenshot(join(outDir, 'soak-start.png'));
    }
    await station.screenshot(join(outDir, 'soak-end.png'));
  } finally {
    await station.stop();
  }
  const columns = [...roles].sort();
  await sharp(Buffer.from(plotSvg(samples, columns))).png().toFile(join(outDir, 'memory.png'));
  console.log(`\nplot: ${join(outDir, 'memory.png')}\n`);
  console.log(`| process | first sample | last sample | min-max | drift per hour (medians of ${WINDOW_MINUTES}-minute windows after the first) |`);
  console.log('|---|---|---|---|---|');
  for (const role of columns) {
    const series = samples.map((sample): [number, number] => [sample.minute, sample.byRole.get(role) ?? 0]);
    const values = series.map(([, mb]) => mb);
    const drift = driftPerHour(series);
    console.log(`| ${role} | ${values[0].toFixed(0)} MB | ${values.at(-1)!.toFixed(0)} MB | ${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)} MB | ${drift === null ? `run longer than ${2 * WINDOW_MINUTES} minutes` : `${drift >= 0 ? '+' : ''}${drift.toFixed(1)} MB/h`} |`);
  }
  console.log(`\nlast UI timing line: ${samples.at(-1)?.timing ?? '-'}`);
}

await main();

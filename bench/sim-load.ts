// The station simulator at line rate: 8 cameras at 2448 x 2048, 20 outlines of 100 points per
// defective image, 2 parts per second, a client that fetches every picture of every part the way the
// image grid does (all of a batch at once). The looks encoded at start against its peer, pictures
// encoded on demand. Then the parts per minute that each mode delivers against the rate it was given.
// Prints tables and asserts nothing.
//
//   node --import tsx bench/sim-load.ts [seconds]
import { spawn, type ChildProcess } from 'node:child_process';
import { get } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { WebSocket } from 'ws';
import { decodeFrame } from '../sim/src/frames.ts';
import type { ImageRecord } from '../ui/link/protocol.ts';

const seconds = Number(process.argv[2] ?? 30);
const repoRoot = join(import.meta.dirname, '..');
const CLOCK_TICKS = 100;

interface Running {
  child: ChildProcess;
  port: number;
  imagePort: number;
  lines: string[];
}

/** Starts the simulator's command line in its own process and waits until it listens (and has its pictures). */
async function startSim(args: string[], waitForPictures: boolean): Promise<Running> {
  const child = spawn(process.execPath, ['--import', 'tsx', 'sim/src/cli.ts', '--port', '0', '--image-port', '0', '--quiet', '--seed', '1', ...args], {
    cwd: repoRoot,
    stdio: ['ignore', 'pipe', 'inherit']
  });
  const lines: string[] = [];
  let ports: { port: number; imagePort: number } | null = null;
  let pictures = false;
  child.stdout!.setEncoding('utf8');
  child.stdout!.on('data', (chunk: string) => {
    for (const line of chunk.split('\n')) {
      lines.push(line);
      const listening = /listening on ws:\/\/localhost:(\d+), images on http:\/\/localhost:(\d+)/.exec(line);
      if (listening) ports = { port: Number(listening[1]), imagePort: Number(listening[2]) };
      if (line.includes('pictures ready')) pictures = true;
    }
  });
  for (let waited = 0; !(ports && (pictures || !waitForPictures)); waited += 50) {
    if (waited > 120_000 || child.exitCode !== null) throw new Error(`the simulator did not start:\n${lines.join('\n')}`);
    await delay(50);
  }
  const { port, imagePort } = ports as { port: number; imagePort: number };
  return { child, port, imagePort, lines };
}

async function stopSim(sim: Running): Promise<void> {
  const exited = new Promise((resolve) => sim.child.once('exit', resolve));
  sim.child.kill('SIGTERM');
  await exited;
}

function cpuSeconds(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS;
}

const quantile = (sorted: number[], q: number): number => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;

interface LoadResult {
  cpuCores: number;
  parts: number;
  answers: number[];
  sizes: number[];
  failed: number;
}

/** One load run: every picture of every batch fetched at once; the simulator's CPU over the window. */
async function loadRun(extra: string[]): Promise<LoadResult> {
  const sim = await startSim(['--mode', 'endless', '--rate', '120', '--cameras', '8', '--image-size', '2448x2048', '--annotations', '20', '--outline-points', '100', '--defect-rate', '0.5', ...extra], true);
  const answers: number[] = [];
  const sizes: number[] = [];
  let failed = 0;
  let parts = 0;
  let measuring = false;
  const socket = new WebSocket(`ws://localhost:${sim.port}`);
  socket.on('message', (data: Buffer) => {
    const frame = decodeFrame(new Uint8Array(data));
    if (!frame.ok || frame.type !== 'image_datas' || !measuring) return;
    parts += 1;
    for (const record of frame.payload as ImageRecord[]) {
      const sent = performance.now();
      get(`http://localhost:${sim.imagePort}/frame/${record.perspective}/${record.index ?? 0}?ts=${Date.now()}`, (response) => {
        let bytes = 0;
        response.on('data', (chunk: Buffer) => (bytes += chunk.length));
        response.on('end', () => {
          if (!measuring) return;
          if (response.statusCode !== 200) failed += 1;
          else {
            answers.push(performance.now() - sent);
            sizes.push(bytes);
          }
        });
      }).on('error', () => (failed += 1));
    }
  });
  await new Promise((resolve) => socket.once('open', resolve));
  await delay(2000);
  measuring = true;
  const cpuBefore = cpuSeconds(sim.child.pid!);
  const started = performance.now();
  await delay(seconds * 1000);
  const cpuAfter = cpuSeconds(sim.child.pid!);
  const elapsed = (performance.now() - started) / 1000;
  measuring = false;
  socket.terminate();
  await stopSim(sim);
  return { cpuCores: (cpuAfter - cpuBefore) / elapsed, parts, answers: answers.sort((a, b) => a - b), sizes, failed };
}

/** Parts per minute that a mode delivers at a given rate, counted from "cycle_complete" at a client. */
async function rateRun(mode: string, rate: number): Promise<number> {
  const sim = await startSim(['--mode', mode, '--rate', String(rate), '--cameras', '8', '--image-size', '320x256'], false);
  let parts = 0;
  const socket = new WebSocket(`ws://localhost:${sim.port}`);
  socket.on('message', (data: Buffer) => {
    const frame = decodeFrame(new Uint8Array(data));
    if (frame.ok && frame.type === 'cycle_complete') parts += 1;
  });
  await new Promise((resolve) => socket.once('open', resolve));
  const started = performance.now();
  parts = 0;
  await delay(seconds * 1000);
  const minutes = (performance.now() - started) / 60000;
  socket.terminate();
  await stopSim(sim);
  return parts / minutes;
}

const ms = (value: number): string => (Number.isFinite(value) ? value.toFixed(1) : '-');
const kb = (values: number[], pick: (sorted: number[]) => number): string => (values.length ? (pick([...values].sort((a, b) => a - b)) / 1024).toFixed(0) : '-');

console.log(`load: endless, 2 parts/s, 8 cameras 2448x2048, 20 outlines x 100 points, ${seconds} s per variant`);
console.log('| variant | sim CPU (cores) | parts | answers | failed | answer p50 ms | p95 ms | max ms | JPEG KB min / median / max |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const [name, extra] of [
  ['looks encoded at start (--looks 4)', ['--looks', '4']],
  ['peer: encoded on demand', []]
] as const) {
  const result = await loadRun([...extra]);
  const a = result.answers;
  console.log(
    `| ${name} | ${result.cpuCores.toFixed(2)} | ${result.parts} | ${a.length} | ${result.failed} | ${ms(quantile(a, 0.5))} | ${ms(quantile(a, 0.95))} | ${ms(a.at(-1) ?? NaN)} | ` +
      `${kb(result.sizes, (s) => s[0])} / ${kb(result.sizes, (s) => quantile(s, 0.5))} / ${kb(result.sizes, (s) => s.at(-1)!)} |`
  );
}

console.log();
console.log(`rate: parts per minute delivered, ${seconds} s per mode, 8 cameras`);
console.log('| mode | asked 120 | asked 600 |');
console.log('|---|---|---|');
for (const mode of ['default', 'endless', 'conveyor']) {
  const [slow, fast] = await Promise.all([rateRun(mode, 120), rateRun(mode, 600)]);
  console.log(`| ${mode} | ${slow.toFixed(1)} | ${fast.toFixed(1)} |`);
}

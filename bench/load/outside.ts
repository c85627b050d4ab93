// The inspection screen seen from outside the engine: the X framebuffer polled through MIT-SHM (by
// screen-poll.c) against the moments the simulator sent each part. Per part: the time from its sending
// until every cell shows a picture again (each part first empties the grid), and the share of the
// part's cycle that each cell shows a picture.
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';

const exec = promisify(execFile);

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface ScreenPoll {
  /** Mask changes: when (CLOCK_MONOTONIC ns, as process.hrtime) and which boxes showed a picture. */
  changes: Array<{ at: bigint; mask: number }>;
  frames: number;
  seconds: number;
}

export interface OutsideFigures {
  /** Milliseconds from each part's sending until all cells show a picture. */
  onScreen: number[];
  /** Parts after which the cells never all showed a picture before the next part. */
  missed: number;
  /** Per cell and part: the share of the part's cycle that the cell showed a picture. */
  shown: number[];
  pollHz: number;
}

export async function buildScreenPoll(source: string, outDir: string): Promise<string> {
  const binary = join(outDir, 'screen-poll');
  await exec('cc', ['-O2', '-o', binary, source, '-lX11', '-lXext']);
  return binary;
}

export async function pollScreen(binary: string, display: string, seconds: number, boxes: Box[]): Promise<ScreenPoll> {
  const args = [String(seconds), ...boxes.map((b) => [b.x, b.y, b.width, b.height].map(Math.round).join(','))];
  const { stdout } = await exec(binary, args, { env: { ...process.env, DISPLAY: display }, maxBuffer: 64 << 20, timeout: (seconds + 30) * 1000 });
  const changes: ScreenPoll['changes'] = [];
  let frames = 0;
  let polled = seconds;
  for (const line of stdout.split('\n')) {
    const [first, second, third] = line.split(' ');
    if (first === 'frames') {
      frames = Number(second);
      polled = Number(third);
    } else if (first && second) {
      changes.push({ at: BigInt(first), mask: Number(second) });
    }
  }
  return { changes, frames, seconds: polled };
}

export function outsideFigures(sends: bigint[], poll: ScreenPoll, cells: number): OutsideFigures {
  const full = 2 ** cells - 1;
  const ms = (ns: bigint): number => Number(ns) / 1e6;
  const figures: OutsideFigures = { onScreen: [], missed: 0, shown: [], pollHz: poll.frames / poll.seconds };
  const first = poll.changes[0]?.at;
  const last = poll.changes.length > 0 ? poll.changes[poll.changes.length - 1].at : undefined;
  if (first === undefined || last === undefined) return figures;
  const maskAt = (at: bigint): number => {
    let mask = 0;
    for (const change of poll.changes) {
      if (change.at > at) break;
      mask = change.mask;
    }
    return mask;
  };
  for (let i = 0; i + 1 < sends.length; i++) {
    const [start, end] = [sends[i], sends[i + 1]];
    if (start < first) continue;
    // The grid empties after the part is sent; the part's pictures stand once every cell shows one again.
    const inCycle = poll.changes.filter((c) => c.at > start && c.at < end);
    const emptied = inCycle.findIndex((c) => c.mask !== full);
    const standing = emptied < 0 ? undefined : inCycle.slice(emptied).find((c) => c.mask === full);
    if (standing) figures.onScreen.push(ms(standing.at - start));
    else figures.missed += 1;
    const shownNs = new Array<bigint>(cells).fill(0n);
    let mask = maskAt(start);
    let since = start;
    for (const change of [...inCycle, { at: end, mask: 0 }]) {
      for (let cell = 0; cell < cells; cell++) if (mask & (1 << cell)) shownNs[cell] += change.at - since;
      mask = change.mask;
      since = change.at;
    }
    for (const ns of shownNs) figures.shown.push(Number(ns) / Number(end - start));
  }
  return figures;
}

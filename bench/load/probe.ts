// What the bench measures inside the page, the same way in both engines (WebKit has no Long Tasks
// API): the lateness of a 20 ms timer and the interval between animation frames.
import { readFileSync } from 'node:fs';
import { commandLine, descendants } from '../../e2e/host/proc.ts';

export interface ProbeResult {
  seconds: number;
  timerFires: number;
  timerLateOver50: number;
  timerLateMax: number;
  frames: number;
  framesLate100: number;
  frameGapMax: number;
}

/** Installs (or restarts) the probe; a page script, so it runs unchanged through WebDriver and CDP. */
export const START_PROBE = `
  const probe = window.__benchProbe;
  if (probe) probe.stop();
  const state = { started: performance.now(), timerFires: 0, timerLateOver50: 0, timerLateMax: 0, frames: 0, framesLate100: 0, frameGapMax: 0, running: true };
  let due = performance.now() + 20;
  const tick = () => {
    if (!state.running) return;
    const now = performance.now();
    const late = now - due;
    state.timerFires += 1;
    if (late > 50) state.timerLateOver50 += 1;
    state.timerLateMax = Math.max(state.timerLateMax, late);
    due = now + 20;
    setTimeout(tick, 20);
  };
  setTimeout(tick, 20);
  let last = 0;
  const frame = (at) => {
    if (!state.running) return;
    if (last > 0) {
      const gap = at - last;
      state.frames += 1;
      // Late by 100 ms or more: the frame came that long after the one a 60 Hz display would have shown.
      if (gap - 1000 / 60 >= 100) state.framesLate100 += 1;
      state.frameGapMax = Math.max(state.frameGapMax, gap);
    }
    last = at;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  window.__benchProbe = { state, stop: () => (state.running = false) };
`;

export const READ_PROBE = `
  const { state } = window.__benchProbe;
  const { running, started, ...counts } = state;
  return { seconds: (performance.now() - started) / 1000, ...counts };
`;

export interface Memory {
  pssKb: number;
  ussKb: number;
  /** PSS by process kind (the command's file name, WebKit's sandbox launchers left out). */
  byProcess: Record<string, number>;
}

function rollup(pid: number): Omit<Memory, 'byProcess'> {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name: string): number => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
    return { pssKb: field('Pss'), ussKb: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return { pssKb: 0, ussKb: 0 };
  }
}

/** CPU seconds (user + system) of a process from /proc; 0 once it is gone. */
export function cpuSeconds(pid: number): number {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / 100;
  } catch {
    return 0;
  }
}

export const treeOf = (root: number): number[] => [root, ...descendants(root)];

/** The first process below `root` whose command line matches, with its descendants. */
export function findBelow(root: number, pattern: RegExp): number | undefined {
  return descendants(root).find((pid) => pattern.test(commandLine(pid)));
}

const kindOf = (pid: number): string => {
  const command = commandLine(pid).split(' ')[0];
  const kind = command.slice(command.lastIndexOf('/') + 1);
  const type = /--type=([\w-]+)/.exec(commandLine(pid))?.[1];
  return type ? `${kind} ${type}` : kind;
};

export function treeMemory(root: number): Memory {
  const total: Memory = { pssKb: 0, ussKb: 0, byProcess: {} };
  for (const pid of treeOf(root)) {
    const memory = rollup(pid);
    total.pssKb += memory.pssKb;
    total.ussKb += memory.ussKb;
    const kind = kindOf(pid);
    if (kind !== 'bwrap') total.byProcess[kind] = (total.byProcess[kind] ?? 0) + memory.pssKb;
  }
  return total;
}

/** CPU of the tree; processes that ended during the run are counted while they lived (the last reading). */
export class TreeCpu {
  private readonly last = new Map<number, { seconds: number; kind: string }>();
  constructor(private readonly root: number) {}

  read(): number {
    for (const pid of treeOf(this.root)) {
      const seconds = cpuSeconds(pid);
      if (seconds > 0) this.last.set(pid, { seconds, kind: this.last.get(pid)?.kind ?? kindOf(pid) });
    }
    return [...this.last.values()].reduce((sum, p) => sum + p.seconds, 0);
  }

  /** The CPU seconds of the last reading by kind of process. */
  byKind(): Record<string, number> {
    const kinds: Record<string, number> = {};
    for (const { seconds, kind } of this.last.values()) kinds[kind] = (kinds[kind] ?? 0) + seconds;
    return kinds;
  }
}

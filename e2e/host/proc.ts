import { readdirSync, readFileSync } from 'node:fs';

/** Parent process id of `pid` from /proc/<pid>/stat, or null once the process is gone. */
export function parentOf(pid: number): number | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name is in parentheses and may contain spaces: the fields after it are fixed.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[1]);
  } catch {
    return null;
  }
}

export function commandLine(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ').trim();
  } catch {
    return '';
  }
}

/** Every live descendant of `root` (children, grandchildren, ...). */
export function descendants(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const name of readdirSync('/proc')) {
    const pid = Number(name);
    if (!Number.isInteger(pid)) continue;
    const parent = parentOf(pid);
    if (parent === null) continue;
    children.set(parent, [...(children.get(parent) ?? []), pid]);
  }
  const found: number[] = [];
  const queue = [root];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()!) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

/** The WebKit web content processes below `root` (the real ones, not their sandbox launchers). */
export function webProcesses(root: number): number[] {
  return descendants(root).filter((pid) => /\/WebKitWebProcess\b/.test(commandLine(pid)) && !/^\S*bwrap /.test(commandLine(pid)));
}

export function environmentOf(pid: number): Map<string, string> {
  const environment = new Map<string, string>();
  for (const entry of readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')) {
    const split = entry.indexOf('=');
    if (split > 0) environment.set(entry.slice(0, split), entry.slice(split + 1));
  }
  return environment;
}

/** How many process namespaces `pid` is seen in (its NSpid entries): more than its host's inside a sandbox. */
export function processNamespaceDepth(pid: number): number {
  const match = /^NSpid:\s+(.*)$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return match ? match[1].trim().split(/\s+/).length : 0;
}

/** A size in kB from /proc/<pid>/status ("VmRSS", "VmHWM"); 0 once the process is gone. */
export function statusKb(pid: number, field: string): number {
  try {
    const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

/** Proportional set size in kB from /proc/<pid>/smaps_rollup; 0 once the process is gone. */
export function pssKb(pid: number): number {
  return memoryKb(pid).pss;
}

/**
 * PSS, USS (the pages only this process holds: Private_Clean + Private_Dirty) and the anonymous pages in kB
 * from /proc/<pid>/smaps_rollup; 0 once the process is gone. PSS splits shared pages among every process on
 * the machine that maps them, so it moves when others start or end. USS moves far less, but its pages of
 * libraries still turn shared while another process maps them too; the anonymous pages (heaps, the page's
 * memory) move only with the process itself.
 */
export function memoryKb(pid: number): { pss: number; uss: number; anonymous: number } {
  let rollup: string;
  try {
    rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  } catch {
    return { pss: 0, uss: 0, anonymous: 0 };
  }
  const field = (name: string): number => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
  return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty'), anonymous: field('Anonymous') };
}

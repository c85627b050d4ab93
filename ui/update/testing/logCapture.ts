import { vi } from 'vitest';

const TAGS = ['[update-store]', '[host-updater]'];

function show(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  return JSON.stringify(value);
}

/**
 * Records the update flow's console lines, as "log: ..." or "error: ...", with the arguments joined by
 * a space the way the console prints them. Lines of other tags are left out.
 */
export function captureUpdateLog(): string[] {
  const lines: string[] = [];
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      const text = args.map(show).join(' ');
      if (TAGS.some((tag) => text.startsWith(tag))) lines.push(`${level}: ${text}`);
    });
  }
  return lines;
}

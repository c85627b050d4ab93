import { vi } from 'vitest';

const methods = ['log', 'info', 'warn', 'error', 'debug'] as const;
type Method = (typeof methods)[number];

export interface ConsoleCapture {
  /** Every console call so far, as [method, ...args]. */
  calls(): Array<[Method, ...unknown[]]>;
  /** The further arguments of each call whose first argument is exactly this text. */
  withFirst(text: string): unknown[][];
  /** Every argument of every call, as one text (objects as JSON). */
  text(): string;
}

/** Silences the console for a test and records what was written. */
export function captureConsole(): ConsoleCapture {
  const spies = methods.map((method) => [method, vi.spyOn(console, method).mockImplementation(() => {})] as const);
  const calls = (): Array<[Method, ...unknown[]]> =>
    spies.flatMap(([method, spy]) => spy.mock.calls.map((args) => [method, ...args] as [Method, ...unknown[]]));
  return {
    calls,
    withFirst: (text) => calls().filter(([, first]) => first === text).map(([, , ...rest]) => rest),
    text: () =>
      calls()
        .flatMap(([, ...args]) => args)
        .map((arg) => (typeof arg === 'string' ? arg : arg instanceof Error ? arg.message : JSON.stringify(arg)))
        .join('\n')
  };
}

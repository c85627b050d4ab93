// What an engine logged, kept as counts and a few lines rather than every line: a stream of hostile frames
// makes an engine write a hundred thousand lines and more, and no check of the suite needs them all. A
// scenario opens a window where its part of the log begins; the lines it will ask about (uncaught errors,
// a time-out's log line, the unlock password) are counted as they pass.

/** Lines that tell of an error the page did not catch, in either engine's log. */
export const UNCAUGHT = /^uncaught: |CONSOLE JS ERROR (?!.*\[ws\])|Unhandled Promise Rejection/;

const EXAMPLES = 20;

/** The lines that hold a text or match a pattern: how many, and the first few of them. */
export class Matches {
  count = 0;
  readonly examples: string[] = [];

  constructor(readonly pattern: RegExp | string) {}

  see(line: string): void {
    if (typeof this.pattern === 'string' ? !line.includes(this.pattern) : !this.pattern.test(line)) return;
    this.count++;
    if (this.examples.length < EXAMPLES) this.examples.push(line);
  }
}

/** What was logged from the window's opening until it is closed. */
export class LogWindow {
  lines = 0;
  longest = '';
  readonly uncaught = new Matches(UNCAUGHT);
  private readonly watched: Matches[];

  constructor(
    patterns: (RegExp | string)[],
    private readonly onClose: (window: LogWindow) => void
  ) {
    this.watched = patterns.map((pattern) => new Matches(pattern));
  }

  see(line: string): void {
    this.lines++;
    if (line.length > this.longest.length) this.longest = line;
    this.uncaught.see(line);
    for (const matches of this.watched) matches.see(line);
  }

  /** The lines of one of the patterns the window was opened with. */
  matching(pattern: RegExp | string): Matches {
    const found = this.watched.find((matches) => matches.pattern === pattern);
    if (!found) throw new Error(`the log window does not watch ${String(pattern)}`);
    return found;
  }

  close(): void {
    this.onClose(this);
  }
}

/** One engine's log over the whole run; `needles` are texts counted over all of it. */
export class LogTally {
  private readonly open = new Set<LogWindow>();
  private readonly whole: LogWindow;
  private rest = '';

  constructor(private readonly needles: string[] = []) {
    this.whole = this.window(needles);
  }

  get lines(): number {
    return this.whole.lines;
  }

  /** A chunk of a process's output: its lines are counted as they end. */
  write(chunk: string): void {
    const lines = (this.rest + chunk).split('\n');
    this.rest = lines.pop()!;
    for (const line of lines) this.line(line);
  }

  /** The end of a process's output: its last line, if it had no line break. */
  flush(): void {
    if (this.rest) this.line(this.rest);
    this.rest = '';
  }

  line(text: string): void {
    for (const window of this.open) window.see(text);
  }

  window(patterns: (RegExp | string)[] = []): LogWindow {
    const window = new LogWindow(patterns, (closed) => this.open.delete(closed));
    this.open.add(window);
    return window;
  }

  /** The lines of the whole run that hold one of the needles. */
  holding(needle: string): Matches {
    if (!this.needles.includes(needle)) throw new Error(`the log is not searched for ${needle}`);
    return this.whole.matching(needle);
  }
}

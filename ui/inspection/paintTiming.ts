/** How often the timing of the last period is written to the log. */
export const PAINT_REPORT_MS = 60000;

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

/**
 * How long the grid takes to show new camera pictures: from the grid naming new URLs to the frame after
 * the last of them is on screen with its outlines. Written to the log once a period, so a station's
 * journal tells whether the terminal keeps up with the line.
 */
export class PaintTiming {
  private pending = new Set<string>();
  private shownUrls = new Set<string>();
  private since = 0;
  private samples: number[] = [];
  private lastReport: number;

  constructor(
    private readonly now: () => number = () => performance.now(),
    private readonly nextFrame: (run: () => void) => void = (run) => requestAnimationFrame(() => run()),
    private readonly log: (line: string) => void = (line) => console.info(line)
  ) {
    this.lastReport = now();
  }

  /** The grid's picture URLs; a rebuild showing the same pictures again starts no new measurement. */
  expect(urls: readonly string[]): void {
    const current = new Set(urls);
    this.shownUrls = new Set([...this.shownUrls].filter((url) => current.has(url)));
    const fresh = urls.filter((url) => !this.shownUrls.has(url));
    if (fresh.length === 0) return;
    // The same pictures laid out anew (the part's position grid arriving) keep the batch's start.
    const sameBatch = fresh.every((url) => this.pending.has(url));
    this.pending = new Set(fresh);
    if (!sameBatch) this.since = this.now();
  }

  shown(url: string): void {
    this.shownUrls.add(url);
    if (!this.pending.delete(url) || this.pending.size > 0) return;
    const since = this.since;
    this.nextFrame(() => this.record(this.now() - since));
  }

  private record(ms: number): void {
    this.samples.push(ms);
    if (this.now() - this.lastReport < PAINT_REPORT_MS) return;
    const sorted = [...this.samples].sort((a, b) => a - b);
    this.log(
      `[inspection] new pictures on screen after: median ${percentile(sorted, 50).toFixed(0)} ms, ` +
        `95th percentile ${percentile(sorted, 95).toFixed(0)} ms over ${sorted.length} updates`
    );
    this.samples = [];
    this.lastReport = this.now();
  }
}

export const paintTiming = new PaintTiming();

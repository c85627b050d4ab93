/** One counted part: class label to count, and the part's moment in seconds since the epoch. */
export interface PartReport {
  counts: Record<string, number>;
  timestamp: number;
}

export type CountMap = Map<string, number>;

/**
 * Rolling count windows over part reports. "Parts" windows span the last N reports and are
 * trimmed as reports arrive; "Time" windows span the last N minutes and are trimmed by `tick`.
 * Every report is added once per window and subtracted once when it leaves; nothing is recounted.
 */
export class PieChartAggregator {
  readonly type: string;
  readonly options: number[];
  readonly buffer: PartReport[] = [];
  readonly aggregates = new Map<number, CountMap>();
  readonly headIndices = new Map<number, number>();

  constructor(type: string, options: number[]) {
    this.type = type;
    this.options = [...new Set(options)];
    for (const size of this.options) {
      this.aggregates.set(size, new Map());
      this.headIndices.set(size, 0);
    }
  }

  addPart(report: PartReport): void {
    this.buffer.push(report);
    for (const size of this.options) {
      const counts = this.aggregates.get(size)!;
      for (const [label, count] of Object.entries(report.counts)) {
        counts.set(label, (counts.get(label) ?? 0) + count);
      }
      if (this.type === 'Parts' && this.buffer.length > size) {
        const leaving = this.buffer[this.buffer.length - 1 - size];
        if (leaving) this.subtractPart(counts, leaving);
      }
    }
    if (this.type === 'Parts') {
      const largest = Math.max(0, ...this.options);
      if (this.buffer.length > largest) this.buffer.splice(0, this.buffer.length - largest);
    } else if (this.type !== 'Time') {
      // No window of another type ever drops a report again, so keeping them would only grow memory.
      this.buffer.length = 0;
    }
  }

  /** Moves every "Time" window past the reports older than its span, then drops what no window holds. */
  tick(now: number): void {
    if (this.type !== 'Time') return;
    for (const minutes of this.options) {
      const cutoff = now - minutes * 60;
      const counts = this.aggregates.get(minutes)!;
      let head = this.headIndices.get(minutes)!;
      while (head < this.buffer.length && this.buffer[head].timestamp < cutoff) {
        this.subtractPart(counts, this.buffer[head]);
        head += 1;
      }
      this.headIndices.set(minutes, head);
    }
    const oldestHeld = this.options.length > 0 ? Math.min(...this.headIndices.values()) : this.buffer.length;
    if (oldestHeld > 0) {
      this.buffer.splice(0, oldestHeld);
      for (const [minutes, head] of this.headIndices) this.headIndices.set(minutes, head - oldestHeld);
    }
  }

  /** A copy of the window's counts, so that readers cannot change the running totals. */
  countsFor(size: number): CountMap {
    return new Map(this.aggregates.get(size));
  }

  subtractPart(counts: CountMap, report: PartReport): void {
    for (const [label, count] of Object.entries(report.counts)) {
      const current = counts.get(label);
      if (current === undefined) continue;
      const rest = current - count;
      if (rest <= 0) counts.delete(label);
      else counts.set(label, rest);
    }
  }
}

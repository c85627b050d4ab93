import { describe, expect, it } from 'vitest';
import { PieChartAggregator, type PartReport } from './pieChartAggregator';

const part = (counts: Record<string, number>, timestamp = 0): PartReport => ({ counts, timestamp });
const plain = (aggregator: PieChartAggregator, size: number) => Object.fromEntries(aggregator.countsFor(size));

describe('PieChartAggregator, "Parts" windows', () => {
  it('keeps the last N parts per window and buffers only the largest window', () => {
    const aggregator = new PieChartAggregator('Parts', [10, 50]);
    for (let i = 0; i < 12; i++) aggregator.addPart(part({ OK: 1 }));
    expect(plain(aggregator, 10)).toEqual({ OK: 10 });
    expect(plain(aggregator, 50)).toEqual({ OK: 12 });
    expect(aggregator.buffer).toHaveLength(12);
  });

  it('subtracts exactly the part that leaves the window', () => {
    const aggregator = new PieChartAggregator('Parts', [2, 3]);
    const reports: Array<Record<string, number>> = [{ DENT: 2 }, { OK: 1 }, { OK: 1, SCRATCH: 1 }, { OK: 1 }];
    reports.forEach((c) => aggregator.addPart(part(c)));
    expect(plain(aggregator, 2)).toEqual({ OK: 2, SCRATCH: 1 });
    expect(plain(aggregator, 3)).toEqual({ OK: 3, SCRATCH: 1 });
    expect(aggregator.buffer.map((r) => r.counts)).toEqual([{ OK: 1 }, { OK: 1, SCRATCH: 1 }, { OK: 1 }]);
  });

  it('keeps a label counted 0 until the part that brought it leaves', () => {
    const aggregator = new PieChartAggregator('Parts', [1]);
    aggregator.addPart(part({ OK: 0 }));
    expect(plain(aggregator, 1)).toEqual({ OK: 0 });
    aggregator.addPart(part({ DENT: 1 }));
    expect(plain(aggregator, 1)).toEqual({ DENT: 1 });
  });
});

describe('PieChartAggregator, "Time" windows', () => {
  const now = 1_700_000_000;

  it('drops each report from a window once it is older than the window, and from the buffer once no window holds it', () => {
    const aggregator = new PieChartAggregator('Time', [5, 60]);
    aggregator.addPart(part({ DENT: 1 }, now - 61 * 60));
    aggregator.addPart(part({ OK: 1 }, now - 6 * 60));
    aggregator.addPart(part({ OK: 1 }, now - 60));
    expect(plain(aggregator, 5)).toEqual({ DENT: 1, OK: 2 });

    aggregator.tick(now);
    expect(plain(aggregator, 5)).toEqual({ OK: 1 });
    expect(plain(aggregator, 60)).toEqual({ OK: 2 });
    expect(aggregator.buffer.map((r) => r.timestamp)).toEqual([now - 6 * 60, now - 60]);
    expect(Object.fromEntries(aggregator.headIndices)).toEqual({ 5: 1, 60: 0 });

    aggregator.tick(now + 60 * 60);
    expect(plain(aggregator, 60)).toEqual({});
    expect(aggregator.buffer).toEqual([]);
    expect(Object.fromEntries(aggregator.headIndices)).toEqual({ 5: 0, 60: 0 });
  });

  it('keeps a report exactly at the cut-off and stops at the first report still inside', () => {
    const aggregator = new PieChartAggregator('Time', [5]);
    aggregator.addPart(part({ OK: 1 }, now - 300));
    aggregator.addPart(part({ OK: 1 }, now - 400));
    aggregator.tick(now);
    expect(plain(aggregator, 5)).toEqual({ OK: 2 });
  });
});

describe('PieChartAggregator, other behaviour', () => {
  it.each(['Parts', 'Other'])('does not tick a "%s" aggregator', (type) => {
    const aggregator = new PieChartAggregator(type, [5]);
    aggregator.addPart(part({ OK: 1 }, 0));
    aggregator.tick(1_700_000_000);
    expect(plain(aggregator, 5)).toEqual({ OK: 1 });
  });

  it('never removes a report under another type and keeps no buffer for it', () => {
    const aggregator = new PieChartAggregator('Other', [1]);
    for (let i = 0; i < 3; i++) aggregator.addPart(part({ OK: 1 }));
    expect(plain(aggregator, 1)).toEqual({ OK: 3 });
    expect(aggregator.buffer).toEqual([]);
  });

  it('counts a repeated size once and answers an unknown size with an empty map', () => {
    const aggregator = new PieChartAggregator('Parts', [3, 3]);
    aggregator.addPart(part({ OK: 1 }));
    expect(plain(aggregator, 3)).toEqual({ OK: 1 });
    expect(aggregator.countsFor(7).size).toBe(0);
  });

  it('hands out copies that cannot change the running totals', () => {
    const aggregator = new PieChartAggregator('Parts', [3]);
    aggregator.addPart(part({ OK: 1 }));
    aggregator.countsFor(3).set('OK', 99);
    expect(plain(aggregator, 3)).toEqual({ OK: 1 });
  });

  it('subtractPart skips labels the map lacks and removes labels at 0 or below', () => {
    const aggregator = new PieChartAggregator('Parts', []);
    const counts = new Map([['OK', 2], ['DENT', 1], ['SCRATCH', 3]]);
    aggregator.subtractPart(counts, part({ OK: 1, DENT: 2, CRACK: 1 }));
    expect(Object.fromEntries(counts)).toEqual({ OK: 1, SCRATCH: 3 });
  });
});

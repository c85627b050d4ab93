import { describe, expect, it } from 'vitest';
import { PAINT_REPORT_MS, PaintTiming } from './paintTiming';

function timing() {
  let clock = 0;
  const frames: Array<() => void> = [];
  const lines: string[] = [];
  const t = new PaintTiming(() => clock, (run) => frames.push(run), (line) => lines.push(line));
  return {
    t,
    lines,
    advance: (ms: number) => (clock += ms),
    paint: () => frames.splice(0).forEach((run) => run())
  };
}

describe('PaintTiming', () => {
  it('measures from new URLs to the frame after the last of them is shown, and reports once a period', () => {
    const { t, lines, advance, paint } = timing();
    t.expect(['a1', 'b1']);
    advance(30);
    t.shown('a1');
    paint();
    advance(70);
    t.shown('b1');
    advance(20);
    paint();
    expect(lines).toEqual([]);

    advance(PAINT_REPORT_MS);
    t.expect(['a2', 'b2']);
    advance(200);
    t.shown('b2');
    t.shown('a2');
    paint();
    expect(lines).toEqual(['[inspection] new pictures on screen after: median 200 ms, 95th percentile 200 ms over 2 updates']);
  });

  it('a rebuild while the pictures still load keeps the batch start', () => {
    const { t, lines, advance, paint } = timing();
    t.expect(['a1', 'b1']);
    advance(10);
    t.expect(['a1', 'b1']);
    advance(PAINT_REPORT_MS);
    t.shown('a1');
    t.shown('b1');
    paint();
    expect(lines).toEqual([`[inspection] new pictures on screen after: median ${PAINT_REPORT_MS + 10} ms, 95th percentile ${PAINT_REPORT_MS + 10} ms over 1 updates`]);
  });

  it('a rebuild that shows the same pictures again starts no measurement; an old URL shown late counts nothing', () => {
    const { t, lines, advance, paint } = timing();
    t.expect(['a1']);
    t.shown('a1');
    paint();
    t.expect(['a1']);
    t.shown('a1');
    t.shown('old');
    advance(PAINT_REPORT_MS);
    paint();
    expect(lines).toEqual([]);
    t.expect(['a2']);
    t.shown('a2');
    paint();
    expect(lines[0]).toMatch(/over 2 updates$/);
  });
});

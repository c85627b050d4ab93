import { describe, expect, it } from 'vitest';
import { labelColor, NO_DEFECT_COLOR } from './labelColor';
import { buildPieSlices } from './pieSlices';

const slices = (entries: Array<[string, number]>) => buildPieSlices(new Map(entries));

describe('buildPieSlices', () => {
  it.each<[string, Array<[string, number]>]>([
    ['no labels', []],
    ['counts summing to 0', [['OK', 0], ['DENT', 0]]]
  ])('gives no slices for %s', (_name, entries) => {
    expect(slices(entries)).toEqual([]);
  });

  it('puts "OK" first from the top in the verdict green, then the rest, with exact path text', () => {
    expect(slices([['DENT', 1], ['OK', 3]])).toEqual([
      {
        label: 'OK',
        count: 3,
        percentage: 75,
        color: NO_DEFECT_COLOR,
        path: 'M 150 150 L 150 10 A 140 140 0 1 1 10 150.00000000000003 Z'
      },
      {
        label: 'DENT',
        count: 1,
        percentage: 25,
        color: labelColor('DENT'),
        path: 'M 150 150 L 10 150.00000000000003 A 140 140 0 0 1 149.99999999999997 10 Z'
      }
    ]);
  });

  it('orders the other labels by locale-aware comparison and chains the angles', () => {
    expect(slices([['b', 1], ['OK', 1], ['B', 1], ['a', 1]]).map((s) => s.label)).toEqual(['OK', 'a', 'b', 'B']);
    const [first, second, third] = slices([['X', 1], ['Y', 1], ['Z', 1]]);
    expect(first.path).toBe('M 150 150 L 150 10 A 140 140 0 0 1 271.24355652982143 220 Z');
    expect(second.path).toBe('M 150 150 L 271.24355652982143 220 A 140 140 0 0 1 28.75644347017858 220 Z');
    expect(third.path).toBe('M 150 150 L 28.75644347017858 220 A 140 140 0 0 1 149.99999999999997 10 Z');
    expect(first.percentage).toBe((1 / 3) * 100);
  });

  it('sets the large-arc flag only beyond half the circle', () => {
    const [small, large] = slices([['X', 1], ['Y', 2]]);
    expect(small.path).toContain(' A 140 140 0 0 1 ');
    expect(slices([['X', 1], ['Y', 1]]).map((s) => s.path)).toEqual([
      'M 150 150 L 150 10 A 140 140 0 0 1 150 290 Z',
      'M 150 150 L 150 290 A 140 140 0 0 1 149.99999999999997 10 Z'
    ]);
    expect(large.path).toBe('M 150 150 L 271.24355652982143 220 A 140 140 0 1 1 149.99999999999997 10 Z');
  });

  it.each<[string, Array<[string, number]>]>([
    ['a single label', [['OK', 5]]],
    ['one label holding everything beside labels at 0', [['OK', 2], ['DENT', 0]]]
  ])('draws the full disc for %s', (_name, entries) => {
    const [full] = slices(entries);
    expect(full).toMatchObject({ label: 'OK', percentage: 100, path: 'M 150 10 A 140 140 0 1 1 149.999 10 Z' });
  });
});

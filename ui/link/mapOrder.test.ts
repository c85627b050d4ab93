import { describe, expect, it } from 'vitest';
import { decodeFrame } from './codec';
import { orderedEntries } from './mapOrder';
import { packFrame, packList, packMap } from './testing/packedFrames';

const ordered = () => packMap([['b', 1], [10, 2], ['9', 3], [-1, 4], ['Maß', 5]]);
const keysOf = (record: unknown) => orderedEntries(record as Record<string, unknown>).map(([key]) => key);

describe('map wire order', () => {
  it('is kept for maps behind and inside values of every kind', () => {
    const before = [
      null, true, false, 5, -5, 200, -200, 70000, -70000, 2 ** 40, -(2 ** 40), 1.5, 'x', 'y'.repeat(40),
      'z'.repeat(300), new Uint8Array([1, 2, 3]), [1, [2, 3]], new Array(20).fill(0), { k: 'v', 3: 'w' }
    ];
    const { payload } = decodeFrame(packFrame('config', packList([...before, packList([ordered()]), ordered()])));
    const list = payload as unknown[];
    expect(Object.keys(list.at(-1) as object)).toEqual(['9', '10', 'b', '-1', 'Maß']);
    expect(keysOf(list.at(-1))).toEqual(['b', '10', '9', '-1', 'Maß']);
    expect(keysOf((list.at(-2) as unknown[])[0])).toEqual(['b', '10', '9', '-1', 'Maß']);
    expect(keysOf(list.at(-3))).toEqual(['3', 'k']);
  });

  it('is read only for message types whose order is shown', () => {
    expect(keysOf(decodeFrame(packFrame('popup', ordered())).payload)).toEqual(['9', '10', 'b', '-1', 'Maß']);
  });
});

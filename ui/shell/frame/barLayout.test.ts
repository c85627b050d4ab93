import { describe, expect, it } from 'vitest';
import { barLayout } from './barLayout';

const GAP = 16;

describe('barLayout', () => {
  it.each([
    // room, left, middle, right: layout, middle shift
    ['everything fits: the middle group centred on the bar', 1248, 300, 200, 400, 'one', (1248 - 200) / 2 - (300 + GAP)],
    ['fits exactly to the pixel', 300 + 200 + 400 + 2 * GAP, 300, 200, 400, 'one', 0],
    ['fits, but the right group is wide: the middle stops short of it', 1000, 100, 300, 500, 'one', 1000 - 100 - 300 - 500 - 2 * GAP],
    ['fits, the left group is wide: the middle follows it', 1000, 500, 300, 100, 'one', 0],
    ['no middle group, side groups fit', 768, 343, 0, 479 - 100, 'one', 0],
    ['one pixel short: the middle group takes the second line', 300 + 200 + 400 + 2 * GAP - 1, 300, 200, 400, 'sides', 0],
    ['the side groups do not fit beside each other: the left one has the first line', 768, 400, 200, 400, 'stacked', 0],
    ['no middle group, side groups too wide for one line', 768, 734, 0, 390, 'stacked', 0]
  ])('%s', (_, room, left, middle, right, layout, shift) => {
    expect(barLayout({ left, middle, right }, room, GAP)).toEqual({ layout, middleShift: shift });
  });
});

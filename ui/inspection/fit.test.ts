import { describe, expect, it } from 'vitest';
import { fitImage, scaledPoints } from './fit';

describe('fitImage', () => {
  it.each([
    { name: 'wide image in a square cell', image: [2000, 1000], cell: [500, 500], fit: { scale: 0.25, width: 500, height: 250, left: 0, top: 125 } },
    { name: 'small image is enlarged', image: [100, 100], cell: [400, 300], fit: { scale: 3, width: 300, height: 300, left: 50, top: 0 } },
    { name: 'cell without size', image: [100, 50], cell: [0, 300], fit: { scale: 1, width: 100, height: 50 } },
    { name: 'image without size', image: [0, 0], cell: [400, 300], fit: { scale: 1, width: 0, height: 0 } }
  ])('$name', ({ image: [w0, h0], cell: [W, H], fit }) => {
    expect(fitImage(w0, h0, W, H)).toMatchObject(fit);
  });

  it('draws a point of the full-size image at scale times the point inside the box', () => {
    const { scale, left, top } = fitImage(2000, 1000, 500, 500);
    expect(scaledPoints([{ x: 400, y: 200 }], scale)).toBe('100,50');
    expect([left + 100, top + 50]).toEqual([100, 175]);
  });

  it('skips points that are not finite numbers', () => {
    const points = [{ x: 4, y: 8 }, { x: 'a', y: 1 }, null, { x: Number.NaN, y: 2 }, { x: 2, y: 0 }];
    expect(scaledPoints(points as Array<{ x: unknown; y: unknown }>, 0.5)).toBe('2,4 1,0');
  });
});

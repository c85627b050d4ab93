import { describe, expect, it } from 'vitest';
import { cellPixels, copySize, fitImage, scaledPoints } from './fit';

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

describe('outlines over the display copy', () => {
  const window = { width: 1280, height: 800 };
  it.each([
    { name: 'line camera in a grid cell', image: [2448, 2048], cell: [310, 330], ratio: 1 },
    { name: 'same on a 2x screen', image: [2448, 2048], cell: [310, 330], ratio: 2 },
    { name: 'wide picture, fractional ratio', image: [4000, 1000], cell: [623, 417], ratio: 1.5 },
    { name: 'small picture enlarged', image: [320, 240], cell: [900, 700], ratio: 1 },
    { name: 'cell not laid out yet', image: [2448, 2048], cell: [0, 0], ratio: 1 }
  ])('$name: each full-size point lands where the copy shows it', ({ image: [w0, h0], cell: [W, H], ratio }) => {
    const copy = copySize(w0, h0, cellPixels(W, H, ratio, window));
    const box = fitImage(w0, h0, W > 0 ? W : window.width, H > 0 ? H : window.height);
    // The copy fills the box; its size differs from the box's device pixels by rounding only.
    expect(Math.abs(copy.width - box.width * ratio)).toBeLessThanOrEqual(0.5);
    expect(Math.abs(copy.height - box.height * ratio)).toBeLessThanOrEqual(0.5);
    const corners = [{ x: 0, y: 0 }, { x: w0 / 3, y: h0 / 7 }, { x: w0, y: h0 }];
    const drawn = scaledPoints(corners, box.scale).split(' ').map((p) => p.split(',').map(Number));
    corners.forEach((point, i) => {
      // The copy is stretched over the whole box: the picture's point (x, y) shows at these box pixels.
      expect(drawn[i][0]).toBeCloseTo((point.x / w0) * box.width, 9);
      expect(drawn[i][1]).toBeCloseTo((point.y / h0) * box.height, 9);
    });
  });
});

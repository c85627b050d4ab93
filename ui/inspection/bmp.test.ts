import { describe, expect, it } from 'vitest';
import { bmpPixels } from './bmp';
import { bmpBytes as bmp } from './testing/bmpBytes';

const red = [255, 0, 0];
const green = [0, 255, 0];
const blue = [0, 0, 255];
const white = [255, 255, 255];

describe('bmpPixels', () => {
  it('turns the bottom-up BGR rows, padded to four bytes, into top-down RGBA', () => {
    const read = bmpPixels(bmp([[red, green, blue], [white, blue, red]]))!;
    expect([read.width, read.height]).toEqual([3, 2]);
    expect([...read.rgba]).toEqual([...red, 255, ...green, 255, ...blue, 255, ...white, 255, ...blue, 255, ...red, 255]);
  });

  it.each<[string, ArrayBuffer]>([
    ['shorter than a header', new ArrayBuffer(53)],
    ['not "BM"', bmp([[red]], (v) => v.setUint8(0, 0x50))],
    ['32 bits a pixel', bmp([[red]], (v) => v.setUint16(28, 32, true))],
    ['compressed', bmp([[red]], (v) => v.setUint32(30, 1, true))],
    ['top-down (a negative height)', bmp([[red]], (v) => v.setInt32(22, -1, true))],
    ['rows past its end', bmp([[red]], (v) => v.setInt32(22, 2, true))],
    ['pixels claimed far past its end', bmp([[red]], (v) => v.setUint32(10, 0xffffff00, true))]
  ])('is null for a bitmap %s', (_name, bytes) => {
    expect(bmpPixels(bytes)).toBeNull();
  });
});

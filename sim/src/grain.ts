import { Random } from './random.ts';

const TABLE_SIZE = 1 << 20;
/** Strength of the grain in grey levels per unit of the table's -128..127 values: about ±11 levels. */
const STRENGTH = 0.09;

let table: Int8Array | null = null;

function noiseTable(): Int8Array {
  if (!table) {
    const rng = new Random(0x5eed);
    table = Int8Array.from({ length: TABLE_SIZE }, () => rng.int(-128, 127));
  }
  return table;
}

/**
 * Adds sensor-like grain to interleaved 8-bit pixels in place. A camera picture is never smooth, and
 * the grain makes the JPEG as large as a real camera's instead of a fraction of it; `offset` gives
 * each picture its own grain.
 */
export function addGrain(pixels: Uint8Array, channels: number, offset: number): void {
  const noise = noiseTable();
  const mask = TABLE_SIZE - 1;
  for (let i = 0, k = offset; i < pixels.length; i += channels, k++) {
    const n = noise[k & mask] * STRENGTH;
    for (let c = 0; c < channels; c++) {
      const v = pixels[i + c] + n;
      pixels[i + c] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
  }
}

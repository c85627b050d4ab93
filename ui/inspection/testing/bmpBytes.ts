/** A bottom-up 24-bit BMP as the host writes it: `rows` top row first, each pixel [r, g, b]; `patch` edits its header. */
export function bmpBytes(rows: number[][][], patch: (view: DataView) => void = () => {}): ArrayBuffer {
  const width = rows[0].length;
  const height = rows.length;
  const stride = (width * 3 + 3) & ~3;
  const bytes = new Uint8Array(54 + stride * height);
  const view = new DataView(bytes.buffer);
  bytes.set([0x42, 0x4d]);
  view.setUint32(2, bytes.length, true);
  view.setUint32(10, 54, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 24, true);
  view.setUint32(34, stride * height, true);
  rows.forEach((row, y) => row.forEach(([r, g, b], x) => bytes.set([b, g, r], 54 + (height - 1 - y) * stride + x * 3)));
  patch(view);
  return bytes.buffer;
}

/** A black picture of `width` x `height` in the host's format. */
export const blackBmp = (width: number, height: number): ArrayBuffer =>
  bmpBytes(Array.from({ length: height }, () => Array.from({ length: width }, () => [0, 0, 0])));

/** ImageData as far as the picture path uses it (jsdom has none). */
export class FakeImageData {
  constructor(readonly data: Uint8ClampedArray, readonly width: number, readonly height: number) {}
}

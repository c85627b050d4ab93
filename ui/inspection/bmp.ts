/**
 * The pixels of an uncompressed bottom-up 24-bit BMP, as the host hands over a decoded picture; null for
 * anything else. The page draws them without a decode, and without the Blob that `createImageBitmap`
 * would read the bitmap from: WebKit loads a Blob through a URL of its own and keeps memory for every
 * distinct URL a page has loaded.
 */
export function bmpPixels(bytes: ArrayBuffer): { width: number; height: number; rgba: Uint8ClampedArray<ArrayBuffer> } | null {
  if (bytes.byteLength < 54) return null;
  const view = new DataView(bytes);
  const offset = view.getUint32(10, true);
  const width = view.getInt32(18, true);
  const height = view.getInt32(22, true);
  const valid =
    view.getUint8(0) === 0x42 && view.getUint8(1) === 0x4d && view.getUint32(14, true) >= 40 && view.getUint16(26, true) === 1 &&
    view.getUint16(28, true) === 24 && view.getUint32(30, true) === 0 && width > 0 && height > 0;
  if (!valid) return null;
  const stride = (width * 3 + 3) & ~3;
  if (offset + stride * height > bytes.byteLength) return null;
  const source = new Uint8Array(bytes, offset);
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    const from = (height - 1 - y) * stride;
    for (let x = 0, to = y * width * 4; x < width; x++, to += 4) {
      rgba[to] = source[from + x * 3 + 2];
      rgba[to + 1] = source[from + x * 3 + 1];
      rgba[to + 2] = source[from + x * 3];
      rgba[to + 3] = 255;
    }
  }
  return { width, height, rgba };
}

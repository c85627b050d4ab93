/** Where and how large an image is drawn inside a cell of W x H. */
export interface Fit {
  scale: number;
  width: number;
  height: number;
  /** Offset of the drawing box inside the cell: the spare room split equally. */
  left: number;
  top: number;
}

/**
 * Fits an image of w0 x h0 into a cell of W x H keeping its aspect ratio; the scale may exceed 1.
 * Without an image or a cell size the scale is 1.
 */
export function fitImage(w0: number, h0: number, W: number, H: number): Fit {
  const usable = w0 > 0 && h0 > 0 && W > 0 && H > 0;
  const scale = usable ? Math.min(W / w0, H / h0) : 1;
  const width = w0 * scale;
  const height = h0 * scale;
  return { scale, width, height, left: (W - width) / 2, top: (H - height) / 2 };
}

/** An outline's points scaled into the drawing box, as SVG `points` text. */
export function scaledPoints(points: ReadonlyArray<{ x: unknown; y: unknown }>, scale: number): string {
  return points
    .filter((p) => typeof p?.x === 'number' && typeof p?.y === 'number' && Number.isFinite(p.x) && Number.isFinite(p.y))
    .map((p) => `${(p.x as number) * scale},${(p.y as number) * scale}`)
    .join(' ');
}

export interface PixelSize {
  width: number;
  height: number;
}

/**
 * A cell's device pixels (W x H at the screen's pixel ratio). A cell that has no size yet takes the
 * window's, which no cell exceeds.
 */
export function cellPixels(W: number, H: number, pixelRatio: number, window: PixelSize): PixelSize {
  const [width, height] = W > 0 && H > 0 ? [W, H] : [window.width, window.height];
  return { width: width * pixelRatio, height: height * pixelRatio };
}

/** Device pixels of a picture's display copy: its drawing box in a cell of these device pixels. */
export function copySize(w0: number, h0: number, cell: PixelSize): PixelSize {
  const box = fitImage(w0, h0, cell.width, cell.height);
  return { width: Math.max(1, Math.round(box.width)), height: Math.max(1, Math.round(box.height)) };
}

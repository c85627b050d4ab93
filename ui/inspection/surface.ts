import type { PictureCopy } from './pictures';

/**
 * Draws a held display copy into a cell's canvas at the box's device-pixel size. A released copy
 * (released when its picture left the cache) draws nothing: the canvas keeps what it shows.
 */
export function drawCopy(canvas: HTMLCanvasElement, copy: PictureCopy, boxWidth: number, boxHeight: number, pixelRatio: number): void {
  if (copy.width === 0 || copy.height === 0) return;
  const width = Math.max(1, Math.round(boxWidth * pixelRatio));
  const height = Math.max(1, Math.round(boxHeight * pixelRatio));
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return;
  context.imageSmoothingQuality = 'medium';
  context.drawImage(copy, 0, 0, width, height);
}

/** Gives back a canvas's pixels at once rather than when the collector finds the element. */
export function releaseSurface(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

import type { Point } from '../../ui/link/protocol.ts';
import { defectKindNames } from './defects.ts';
import type { ImageSize, Mark } from './picture.ts';
import type { Random } from './random.ts';

/**
 * `count` defect outlines of `points` points each, spread over the middle of the picture in a
 * grid of cells, each a wobbly ring inside its cell (image pixels).
 */
export function generatedMarks(count: number, points: number, size: ImageSize, rng: Random): Mark[] {
  const columns = Math.ceil(Math.sqrt(count));
  const rows = Math.ceil(count / columns);
  const cellW = (size.width * 0.7) / columns;
  const cellH = (size.height * 0.7) / rows;
  const marks: Mark[] = [];
  for (let k = 0; k < count; k++) {
    const centre = { x: size.width * 0.15 + cellW * ((k % columns) + 0.5), y: size.height * 0.15 + cellH * (Math.floor(k / columns) + 0.5) };
    const radius = Math.min(cellW, cellH) * rng.between(0.2, 0.4);
    const phase = rng.between(0, 2 * Math.PI);
    const outline: Point[] = [];
    for (let i = 0; i < points; i++) {
      const a = (2 * Math.PI * i) / points;
      const r = radius * (1 + 0.18 * Math.sin(3 * a + phase) + rng.between(-0.04, 0.04));
      outline.push({ x: Math.round(centre.x + Math.cos(a) * r), y: Math.round(centre.y + Math.sin(a) * r) });
    }
    marks.push({ label: rng.pick(defectKindNames), points: outline });
  }
  return marks;
}

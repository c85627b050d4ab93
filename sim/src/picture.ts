import sharp from 'sharp';
import type { Point } from '../../ui/link/protocol.ts';
import { defectShape, type DefectSpec } from './defects.ts';
import { addGrain } from './grain.ts';
import { hashText } from './random.ts';
import { DESIGN_HEIGHT, DESIGN_WIDTH, finishGradient, views } from './views.ts';

export interface ImageSize {
  width: number;
  height: number;
}

/** A defect drawn where an outline says, in image pixels (chosen parts and load runs). */
export interface Mark {
  label: string;
  points: readonly Point[];
}

/** Everything that decides how a camera picture looks. */
export interface PictureSpec {
  view: number;
  variant: number;
  defects: readonly DefectSpec[];
  marks?: readonly Mark[];
}

export function pictureKey(spec: PictureSpec): string {
  const defects = spec.defects.map((d) => `${d.kind}@${d.site}`).join('+');
  const marks = spec.marks?.length ? `/${hashText(JSON.stringify(spec.marks)).toString(36)}` : '';
  return `${spec.view}/${spec.variant}/${defects}${marks}`;
}

function marksSvg(marks: readonly Mark[], size: ImageSize): string {
  if (marks.length === 0) return '';
  const polygons = marks
    .map((mark) => `<polygon points="${mark.points.map((p) => `${p.x},${p.y}`).join(' ')}" fill="#1b1d20" fill-opacity="0.8" stroke="#f2f4f6" stroke-opacity="0.45" stroke-width="3"/>`)
    .join('');
  return `<g transform="scale(${DESIGN_WIDTH / size.width} ${DESIGN_HEIGHT / size.height})">${polygons}</g>`;
}

/** The picture as SVG: background, lit part, defects, lens vignette; stretched to the camera size. */
export function composeSvg(spec: PictureSpec, size: ImageSize): string {
  const defects = spec.defects.map((d) => defectShape(spec.view, d).svg).join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size.width}" height="${size.height}" ` +
    `viewBox="0 0 ${DESIGN_WIDTH} ${DESIGN_HEIGHT}" preserveAspectRatio="none"><defs>` +
    `<radialGradient id="bg" cx="50%" cy="45%" r="75%"><stop offset="0" stop-color="#4a4e55"/><stop offset="1" stop-color="#16181b"/></radialGradient>` +
    `<radialGradient id="vignette" cx="50%" cy="50%" r="72%"><stop offset="0.6" stop-color="#000" stop-opacity="0"/><stop offset="1" stop-color="#000" stop-opacity="0.55"/></radialGradient>` +
    `<radialGradient id="dent"><stop offset="0" stop-color="#25282c" stop-opacity="0.9"/><stop offset="1" stop-color="#25282c" stop-opacity="0"/></radialGradient>` +
    `<filter id="soft" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="10"/></filter>` +
    finishGradient(spec.variant) +
    `</defs><rect width="${DESIGN_WIDTH}" height="${DESIGN_HEIGHT}" fill="url(#bg)"/>` +
    views[spec.view].draw(spec.variant) +
    defects +
    marksSvg(spec.marks ?? [], size) +
    `<rect width="${DESIGN_WIDTH}" height="${DESIGN_HEIGHT}" fill="url(#vignette)"/></svg>`
  );
}

/** The camera picture as JPEG: the drawing, rasterised at camera size, with sensor grain. */
export async function encodePicture(spec: PictureSpec, size: ImageSize): Promise<Buffer> {
  const { data, info } = await sharp(Buffer.from(composeSvg(spec, size))).removeAlpha().raw().toBuffer({ resolveWithObject: true });
  addGrain(data, info.channels, hashText(pictureKey(spec)));
  return sharp(data, { raw: { width: info.width, height: info.height, channels: info.channels } }).jpeg({ quality: 85 }).toBuffer();
}

/**
 * Encoded pictures by look. Encoding one takes a few hundred milliseconds, so a picture is made once
 * per look and shared by every request for it, also while it is still being encoded.
 */
export class PictureCache {
  private readonly entries = new Map<string, Promise<Buffer>>();
  /** Encodes started so far. */
  encoded = 0;

  constructor(
    private readonly size: ImageSize,
    private readonly capacity = 64,
    private readonly encode: (spec: PictureSpec, size: ImageSize) => Promise<Buffer> = encodePicture
  ) {}

  private readonly pinned = new Map<string, Promise<Buffer>>();

  /** Encodes a picture now and keeps it for good, outside the least-recently-used set. */
  pin(spec: PictureSpec): Promise<Buffer> {
    const key = pictureKey(spec);
    let entry = this.pinned.get(key);
    if (!entry) {
      entry = this.encode(spec, this.size);
      this.encoded += 1;
      this.pinned.set(key, entry);
    }
    return entry;
  }

  get(spec: PictureSpec): Promise<Buffer> {
    const key = pictureKey(spec);
    const pinned = this.pinned.get(key);
    if (pinned) return pinned;
    let entry = this.entries.get(key);
    if (entry) {
      this.entries.delete(key);
    } else {
      const made = this.encode(spec, this.size);
      this.encoded += 1;
      made.catch(() => {
        if (this.entries.get(key) === made) this.entries.delete(key);
      });
      entry = made;
    }
    this.entries.set(key, entry);
    while (this.entries.size > this.capacity) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
    return entry;
  }

  get count(): number {
    return this.entries.size;
  }
}

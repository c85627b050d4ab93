import type { SimLog } from './log.ts';
import type { Link, Station } from './station.ts';
import { imageRecords, makePart, partCounts, type Part, type PartImage } from './parts.ts';
import type { PictureCache, PictureSpec } from './picture.ts';
import type { Random } from './random.ts';
import type { SimulatorSettings } from './settings.ts';

/** Makes parts and publishes them: cycle frame, image batches, and the pictures behind them. */
export class PartFeed {
  private readonly published = new Map<string, PictureSpec>();
  private serial: number;
  private partsSent = 0;

  constructor(
    private readonly settings: SimulatorSettings,
    private readonly station: Station,
    private readonly link: Pick<Link, 'broadcast'>,
    private readonly pictures: PictureCache,
    private readonly rng: Random,
    private readonly log: SimLog
  ) {
    this.serial = rng.int(100000, 400000);
  }

  newPart(overrides: { defectRate?: number; serialNumber?: string } = {}): Part {
    return makePart({
      rng: this.rng,
      serialNumber: overrides.serialNumber ?? `SN${++this.serial}`,
      productType: this.station.state.currentProductType,
      variant: this.station.variant,
      slots: this.station.slots,
      defectRate: overrides.defectRate ?? this.settings.defectRate
    });
  }

  newCycle(): void {
    this.link.broadcast('new_cycle', null);
  }

  /** Starts encoding the pictures, makes them servable, then announces the images. */
  sendImages(part: Part, images: readonly PartImage[] = part.images): void {
    for (const image of images) {
      this.published.set(`${image.perspective}:${image.index}`, image.picture);
      this.pictures.get(image.picture).catch(() => undefined);
    }
    this.link.broadcast('image_datas', imageRecords(part, images, this.settings.imageSize, this.rng));
  }

  complete(part: Part): void {
    this.link.broadcast('cycle_complete', this.station.positionGrid());
    const counts = partCounts(part);
    this.link.broadcast('pie_chart_part', { counts, timestamp: Date.now() / 1000 });
    this.partsSent += 1;
    this.log.info(`part ${this.partsSent} sent: ${part.serialNumber} ${Object.keys(counts).join(', ')}`);
  }

  /** A whole part at once: new cycle, all images in one batch, cycle complete. */
  sendPart(part: Part = this.newPart()): Part {
    this.newCycle();
    this.sendImages(part);
    this.complete(part);
    return part;
  }

  pictureFor(perspective: number, index: number): PictureSpec | undefined {
    return this.published.get(`${perspective}:${index}`);
  }

  /** Encodes the defect-free pictures of the current variant ahead of the first part. */
  prewarm(): void {
    for (const image of this.newPart({ defectRate: 0, serialNumber: '' }).images) this.pictures.get(image.picture).catch(() => undefined);
  }
}

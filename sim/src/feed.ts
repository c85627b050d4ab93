import type { SimLog } from './log.ts';
import type { Link, Station } from './station.ts';
import { chosenPart, imageRecords, makePart, partCounts, type ChosenImage, type Part, type PartImage } from './parts.ts';
import type { PictureCache, PictureSpec } from './picture.ts';
import type { Random } from './random.ts';
import type { SimulatorSettings } from './settings.ts';

/** What a test may choose about a part; what it leaves out is made up as usual. */
export interface PartChoice {
  defectRate?: number;
  serialNumber?: string;
  productType?: string | null;
  /** The part's images exactly: perspectives with their labels, aliases, outlines and flags. */
  perspectives?: ChosenImage[];
}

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

  newPart(overrides: PartChoice = {}): Part {
    const serialNumber = overrides.serialNumber ?? `SN${++this.serial}`;
    const productType = overrides.productType !== undefined ? overrides.productType : this.station.state.currentProductType;
    if (overrides.perspectives) return chosenPart({ serialNumber, productType, variant: this.station.variant, images: overrides.perspectives });
    return makePart({
      rng: this.rng,
      serialNumber,
      productType,
      variant: this.station.variant,
      slots: this.station.slots,
      defectRate: overrides.defectRate ?? this.settings.defectRate
    });
  }

  newCycle(): void {
    this.link.broadcast('new_cycle', null);
  }

  /** Makes the pictures servable (encoded when first asked for), then announces the images. */
  sendImages(part: Part, images: readonly PartImage[] = part.images): void {
    for (const image of images) this.published.set(`${image.perspective}:${image.index}`, image.picture);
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

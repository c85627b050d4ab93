import type { SimLog } from './log.ts';
import type { Link, Station } from './station.ts';
import { defectLook, LookBook } from './looks.ts';
import { chosenPart, imageRecords, makePart, partCounts, type ChosenImage, type LookChooser, type Part, type PartImage } from './parts.ts';
import type { PictureCache, PictureSpec } from './picture.ts';
import type { Random } from './random.ts';
import { viewFor } from './views.ts';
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
  private readonly book: LookBook | null;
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
    this.book = settings.looks > 0 ? new LookBook(settings, settings.looks) : null;
  }

  private look(): LookChooser {
    const variant = this.station.variant;
    if (!this.book) return defectLook(this.settings, this.rng, variant);
    void this.encodeLooks(this.book, variant).catch(() => undefined);
    return this.book.chooser(this.rng, variant);
  }

  /** Encodes every look of a product variant once, when the variant is first needed. */
  private encodeLooks(book: LookBook, variant: number): Promise<unknown> {
    return Promise.all(this.station.slots.flatMap((slot) => book.of(slot, viewFor(slot.perspective, slot.index), variant).map((spec) => this.pictures.pin(spec))));
  }

  newPart(overrides: PartChoice = {}): Part {
    const serialNumber = overrides.serialNumber ?? `SN${++this.serial}`;
    const productType = overrides.productType !== undefined ? overrides.productType : this.station.state.currentProductType;
    if (overrides.perspectives) return chosenPart({ serialNumber, productType, variant: this.station.variant, images: overrides.perspectives });
    return makePart({
      rng: this.rng,
      serialNumber,
      productType,
      slots: this.station.slots,
      defectRate: overrides.defectRate ?? this.settings.defectRate,
      look: this.look()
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

  /** Encodes ahead of the first part: every look of the current product variant, or else its defect-free pictures. */
  prewarm(): Promise<unknown> {
    if (this.book) return this.encodeLooks(this.book, this.station.variant);
    return Promise.all(this.newPart({ defectRate: 0, serialNumber: '' }).images.map((image) => this.pictures.get(image.picture)));
  }
}

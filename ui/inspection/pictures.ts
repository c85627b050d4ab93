/** A loaded, decoded camera image (or placeholder logo), ready to be put on screen. */
export interface Picture {
  url: string;
  width: number;
  height: number;
  element: HTMLImageElement;
}

export type PictureLoader = (url: string) => Promise<Picture>;

/** Loads and decodes off the main thread; rejects when the image cannot be loaded or decoded. */
export function loadPicture(url: string): Promise<Picture> {
  const element = new Image();
  element.decoding = 'async';
  element.alt = '';
  element.src = url;
  return element.decode().then(() => ({ url, width: element.naturalWidth, height: element.naturalHeight, element }));
}

/**
 * Loaded pictures by URL. The grid rebuilds every cell when a part's position grid arrives, and the
 * image server forbids caching: without this every picture would be fetched and decoded twice.
 * Failed loads are not kept.
 */
export class PictureCache {
  private readonly entries = new Map<string, Promise<Picture>>();

  constructor(
    private readonly loader: PictureLoader,
    private readonly capacity: number
  ) {}

  get(url: string): Promise<Picture> {
    let entry = this.entries.get(url);
    if (entry) {
      this.entries.delete(url);
    } else {
      entry = this.loader(url);
      entry.catch(() => {
        if (this.entries.get(url) === entry) this.entries.delete(url);
      });
    }
    this.entries.set(url, entry);
    while (this.entries.size > this.capacity) this.entries.delete(this.entries.keys().next().value as string);
    return entry;
  }

  /** Forgets every picture but these: a decoded camera picture holds megabytes, and an old URL never comes back. */
  retain(urls: ReadonlySet<string>): void {
    for (const url of [...this.entries.keys()]) if (!urls.has(url)) this.entries.delete(url);
  }
}

/** A bound for a backend that never ends a part; the grid keeps only the current part's pictures. */
export const pictureCache = new PictureCache(loadPicture, 24);

/**
 * The element to put on screen: the cached one, or a copy when another cell already shows it (an
 * element stands in one place only).
 */
export function pictureElement(picture: Picture): HTMLImageElement {
  return picture.element.isConnected ? (picture.element.cloneNode() as HTMLImageElement) : picture.element;
}

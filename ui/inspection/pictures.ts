import { PLACEHOLDER_IMAGE } from './gridModel';

/**
 * A camera picture (or the placeholder logo), decoded once and held only as a copy of about the size
 * it is shown at: a full-size decode of 2448 x 2048 holds 20 MB, the copy a few hundred KB.
 */
export interface Picture {
  url: string;
  /** The full-size picture's natural size: outlines scale from it, whatever size the copy has. */
  width: number;
  height: number;
  /** The display copy; closed (0 x 0) once the picture is released. */
  bitmap: ImageBitmap;
}

export interface PixelSize {
  width: number;
  height: number;
}

/** The device-pixel size of the display copy for a picture of the given natural size. */
export type CopySize = (naturalWidth: number, naturalHeight: number) => PixelSize;

export type PictureLoader = (url: string, copySize: CopySize, signal: AbortSignal) => Promise<Picture>;

/**
 * Loads and decodes the picture off the main thread, makes its display copy and lets go of the
 * full-size image at once (its element loses its address, so the engine can drop the decode without
 * waiting for the collector); rejects when the picture cannot be loaded, decoded or copied.
 */
export async function loadPicture(url: string, copySize: CopySize, signal: AbortSignal): Promise<Picture> {
  const element = new Image();
  element.decoding = 'async';
  element.alt = '';
  const release = (): void => element.removeAttribute('src');
  signal.addEventListener('abort', release, { once: true });
  element.src = url;
  try {
    await element.decode();
    signal.throwIfAborted();
    const width = element.naturalWidth;
    const height = element.naturalHeight;
    const size = copySize(width, height);
    const bitmap = await createImageBitmap(element, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'medium' });
    if (signal.aborted) {
      bitmap.close();
      signal.throwIfAborted();
    }
    return { url, width, height, bitmap };
  } finally {
    signal.removeEventListener('abort', release);
    release();
  }
}

/** One picture's load as a canvas sees it. */
export interface PictureLoad {
  picture: Promise<Picture>;
  /**
   * Settles when a picture asked for later has arrived while this one has not: the image server has
   * not answered it in time, and the cell says so instead of staying empty.
   */
  overtaken: Promise<void>;
}

interface Entry {
  load: PictureLoad;
  abort: AbortController;
  picture: Picture | null;
  released: boolean;
  /** Pictures asked for in one turn of the event loop (one batch) share a number; later turns count up. */
  turn: number;
  counts: boolean;
  overtake: () => void;
}

/**
 * Loaded pictures by URL. The grid rebuilds every cell when a part's position grid arrives, and the
 * image server forbids caching: without this every picture would be fetched and decoded twice.
 * A picture that is let go of (forgotten, pushed out, or its load abandoned) is released at once:
 * its load is cancelled or its copy closed. Failed loads are not kept.
 */
export class PictureCache {
  private readonly entries = new Map<string, Entry>();
  private turn = 0;
  private turnOpen = false;

  constructor(
    private readonly loader: PictureLoader,
    private readonly capacity: number,
    /** Whether a URL's arrival overtakes pictures asked for earlier (the placeholder logo does not). */
    private readonly overtakes: (url: string) => boolean = () => true
  ) {}

  /** The copy is made at the size that the first canvas asking for the URL needs. */
  get(url: string, copySize: CopySize): PictureLoad {
    let entry = this.entries.get(url);
    if (entry) this.entries.delete(url);
    else entry = this.start(url, copySize);
    this.entries.set(url, entry);
    while (this.entries.size > this.capacity) this.drop(this.entries.keys().next().value as string);
    return entry.load;
  }

  /** Forgets every picture but these: a new part's URLs never name an old picture again. */
  retain(urls: ReadonlySet<string>): void {
    for (const url of [...this.entries.keys()]) if (!urls.has(url)) this.drop(url);
  }

  private start(url: string, copySize: CopySize): Entry {
    const abort = new AbortController();
    let overtake = (): void => undefined;
    const overtaken = new Promise<void>((resolve) => (overtake = resolve));
    const picture = this.loader(url, copySize, abort.signal);
    const entry: Entry = { load: { picture, overtaken }, abort, picture: null, released: false, turn: this.currentTurn(), counts: this.overtakes(url), overtake };
    picture.then(
      (loaded) => {
        entry.picture = loaded;
        if (entry.released) loaded.bitmap.close();
        else if (entry.counts) this.arrived(entry.turn);
      },
      () => {
        if (this.entries.get(url) === entry) this.entries.delete(url);
      }
    );
    return entry;
  }

  private currentTurn(): number {
    if (!this.turnOpen) {
      this.turn += 1;
      this.turnOpen = true;
      queueMicrotask(() => (this.turnOpen = false));
    }
    return this.turn;
  }

  private arrived(turn: number): void {
    for (const entry of this.entries.values()) if (entry.counts && entry.turn < turn && entry.picture === null) entry.overtake();
  }

  private drop(url: string): void {
    const entry = this.entries.get(url);
    if (!entry) return;
    this.entries.delete(url);
    entry.released = true;
    entry.abort.abort();
    entry.picture?.bitmap.close();
  }
}

/** A bound for a backend that never ends a part; the grid keeps only the current part's pictures. */
export const pictureCache = new PictureCache(loadPicture, 24, (url) => url !== PLACEHOLDER_IMAGE);

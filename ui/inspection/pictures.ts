import { bmpPixels } from './bmp';
import { copySize, type PixelSize } from './fit';
import { PLACEHOLDER_IMAGE } from './gridModel';

/** A display copy: a bitmap, or a canvas the picture was drawn into. */
export type PictureCopy = ImageBitmap | HTMLCanvasElement;

/**
 * A camera picture (or the placeholder logo), decoded once and held only as a copy of about the size
 * it is shown at: a full-size decode of 2448 x 2048 holds 20 MB, the copy a few hundred KB.
 */
export interface Picture {
  url: string;
  /** The full-size picture's natural size: outlines scale from it, whatever size the copy has. */
  width: number;
  height: number;
  /** The display copy; 0 x 0 once the picture is released. */
  copy: PictureCopy;
}

/** Gives back a copy's pixels at once. */
export function releaseCopy(copy: PictureCopy): void {
  if ('close' in copy) {
    copy.close();
  } else {
    copy.width = 0;
    copy.height = 0;
  }
}

/** The device pixels of the cell a picture is shown in, as they are when asked. */
export type CellSize = () => PixelSize;

export type PictureLoader = (url: string, cell: CellSize, signal: AbortSignal) => Promise<Picture>;

/**
 * Loads and decodes the picture in the page and draws its display copy into a canvas of its own (in
 * Chromium far cheaper than a bitmap made from the element); lets go of the full-size image at once:
 * its element loses its address, so the engine can drop the decode without waiting for the collector.
 * Rejects when the picture cannot be loaded or decoded.
 */
export async function loadPicture(url: string, cell: CellSize, signal: AbortSignal): Promise<Picture> {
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
    const size = copySize(width, height, cell());
    const copy = document.createElement('canvas');
    copy.width = size.width;
    copy.height = size.height;
    const context = copy.getContext('2d');
    if (!context) throw new Error(`no canvas for ${url}`);
    context.imageSmoothingQuality = 'medium';
    context.drawImage(element, 0, 0, size.width, size.height);
    return { url, width, height, copy };
  } finally {
    signal.removeEventListener('abort', release);
    release();
  }
}

/** The host's picture endpoint (same origin as the page when the host serves it). */
export const PICTURE_ENDPOINT = '/picture';
/**
 * The header that carries a request's fields: in the URL, every picture would be a URL of its own, and
 * WebKit keeps a few hundred bytes of the web process for every distinct URL a page has loaded, for as
 * long as the page stands (eight a part: about 15 MB an hour at the line rate).
 */
export const PICTURE_QUERY_HEADER = 'X-Picture-Query';

let hostRequests = 0;

/**
 * Asks the host for the picture at the cell's size: the host fetches it from the image server and,
 * for a JPEG, hands over the display copy's pixels with the natural size in X-Natural-Width and
 * X-Natural-Height; anything else comes as the image server sent it and is decoded here. A load that
 * is no longer wanted is called off at the host as well. Rejects when the host has no picture.
 */
export async function loadHostPicture(url: string, cell: CellSize, signal: AbortSignal): Promise<Picture> {
  const id = `${crypto.randomUUID()}-${++hostRequests}`;
  const asked = cell();
  const box = { width: Math.max(1, Math.round(asked.width)), height: Math.max(1, Math.round(asked.height)) };
  const query = new URLSearchParams({ id, url, width: String(box.width), height: String(box.height) });
  const cancel = (): void =>
    void fetch(`${PICTURE_ENDPOINT}/cancel`, { headers: { [PICTURE_QUERY_HEADER]: new URLSearchParams({ id }).toString() } }).catch(() => undefined);
  signal.addEventListener('abort', cancel, { once: true });
  let bytes: ArrayBuffer;
  let natural: PixelSize | null;
  try {
    const response = await fetch(PICTURE_ENDPOINT, { signal, headers: { [PICTURE_QUERY_HEADER]: query.toString() } });
    if (!response.ok) throw new Error(`picture ${url}: ${response.status}`);
    natural = naturalSize(response.headers);
    bytes = await response.arrayBuffer();
  } finally {
    signal.removeEventListener('abort', cancel);
  }
  signal.throwIfAborted();
  // The host's decoded pixels; anything else (a picture handed over as it came) is decoded here first.
  const decoded = natural ? bmpPixels(bytes) : null;
  const pixels = decoded ? new ImageData(decoded.rgba, decoded.width, decoded.height) : null;
  const full = pixels ? null : await createImageBitmap(new Blob([bytes]));
  const width = natural?.width ?? full!.width;
  const height = natural?.height ?? full!.height;
  try {
    // The host sized its pixels for the box asked for; they are taken as they are unless the cell has changed.
    const size = copySize(width, height, cell());
    const sent = copySize(width, height, box);
    const copy = pixels && sent.width === size.width && sent.height === size.height
      ? await createImageBitmap(pixels)
      : await createImageBitmap(pixels ?? full!, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'medium' });
    if (signal.aborted) {
      copy.close();
      signal.throwIfAborted();
    }
    return { url, width, height, copy };
  } finally {
    full?.close();
  }
}

function naturalSize(headers: Headers): PixelSize | null {
  const width = Number(headers.get('X-Natural-Width'));
  const height = Number(headers.get('X-Natural-Height'));
  return Number.isInteger(width) && Number.isInteger(height) && width > 0 && height > 0 ? { width, height } : null;
}

/**
 * The loader for a URL: where the host serves the page, camera pictures come through the host's
 * endpoint; elsewhere (a browser) and for the page's own files, the page loads them itself.
 */
export function pictureLoaderFor(pageProtocol: string): PictureLoader {
  if (pageProtocol !== 'terminal:') return loadPicture;
  return (url, cell, signal) => (url.startsWith('http://localhost:') ? loadHostPicture : loadPicture)(url, cell, signal);
}

/** One picture's load as a canvas sees it. */
export interface PictureLoad {
  picture: Promise<Picture>;
  /**
   * Settles true when a picture asked for later has arrived while this one has not: the image server has
   * not answered it in time, and the cell says so instead of staying empty. Settles false once this one
   * has arrived or failed: a load that stays in the cache (the placeholder logo, asked for by every cell
   * at every part) would otherwise hold every wait ever put on it.
   */
  overtaken: Promise<boolean>;
}

interface Entry {
  load: PictureLoad;
  abort: AbortController;
  picture: Picture | null;
  released: boolean;
  /** Pictures asked for in one turn of the event loop (one batch) share a number; later turns count up. */
  turn: number;
  counts: boolean;
  overtake: (overtaken: boolean) => void;
}

/**
 * Loaded pictures by URL. The grid rebuilds every cell when a part's position grid arrives, and the
 * image server forbids caching: without this every picture would be fetched and decoded twice.
 * A picture that is let go of (forgotten, pushed out, or its load abandoned) is released at once:
 * its load is cancelled or its copy released. Failed loads are not kept.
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
  get(url: string, cell: CellSize): PictureLoad {
    let entry = this.entries.get(url);
    if (entry) this.entries.delete(url);
    else entry = this.start(url, cell);
    this.entries.set(url, entry);
    while (this.entries.size > this.capacity) this.drop(this.entries.keys().next().value as string);
    return entry.load;
  }

  /** Forgets every picture but these: a new part's URLs never name an old picture again. */
  retain(urls: ReadonlySet<string>): void {
    for (const url of [...this.entries.keys()]) if (!urls.has(url)) this.drop(url);
  }

  private start(url: string, cell: CellSize): Entry {
    const abort = new AbortController();
    let overtake: (overtaken: boolean) => void = () => undefined;
    const overtaken = new Promise<boolean>((resolve) => (overtake = resolve));
    const picture = this.loader(url, cell, abort.signal);
    const entry: Entry = { load: { picture, overtaken }, abort, picture: null, released: false, turn: this.currentTurn(), counts: this.overtakes(url), overtake };
    picture.then(
      (loaded) => {
        entry.picture = loaded;
        entry.overtake(false);
        if (entry.released) releaseCopy(loaded.copy);
        else if (entry.counts) this.arrived(entry.turn);
      },
      () => {
        entry.overtake(false);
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
    for (const entry of this.entries.values()) if (entry.counts && entry.turn < turn && entry.picture === null) entry.overtake(true);
  }

  private drop(url: string): void {
    const entry = this.entries.get(url);
    if (!entry) return;
    this.entries.delete(url);
    entry.released = true;
    entry.abort.abort();
    if (entry.picture) releaseCopy(entry.picture.copy);
  }
}

/** A bound for a backend that never ends a part; the grid keeps only the current part's pictures. */
export const pictureCache = new PictureCache(
  pictureLoaderFor(globalThis.location?.protocol ?? ''),
  24,
  (url) => url !== PLACEHOLDER_IMAGE
);

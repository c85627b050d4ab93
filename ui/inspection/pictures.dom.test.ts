import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadHostPicture, loadPicture, PICTURE_QUERY_HEADER, PictureCache, pictureLoaderFor, type Picture, type PictureLoader } from './pictures';
import { blackBmp, FakeImageData } from './testing/bmpBytes';

const flush = async (): Promise<void> => {
  for (let i = 0; i < 4; i++) await Promise.resolve();
};
const fakeBitmap = (width = 10, height = 10) => {
  const bitmap = { width, height, close: vi.fn(() => Object.assign(bitmap, { width: 0, height: 0 })) };
  return bitmap as unknown as ImageBitmap & { close: ReturnType<typeof vi.fn> };
};
const tenBy = () => ({ width: 10, height: 10 });

/** A loader whose loads the test completes or fails by URL, and which sees each load's abort. */
function fakeLoader() {
  const pending = new Map<string, { resolve: (p: Picture) => void; reject: (e: Error) => void; signal: AbortSignal }>();
  const load = vi.fn<PictureLoader>(
    (url, _size, signal) => new Promise<Picture>((resolve, reject) => pending.set(url, { resolve, reject, signal }))
  );
  const settle = async (url: string, ok = true): Promise<Picture> => {
    const entry = pending.get(url)!;
    const picture = { url, width: 10, height: 10, copy: fakeBitmap() };
    if (ok) entry.resolve(picture);
    else entry.reject(new Error('404'));
    await flush();
    return picture;
  };
  return { load, settle, signal: (url: string) => pending.get(url)!.signal };
}

describe('PictureCache', () => {
  it('loads a URL once while kept, forgets the oldest beyond its capacity, and retries a failed URL', async () => {
    const loader = fakeLoader();
    const cache = new PictureCache(loader.load, 2);
    const first = cache.get('a', tenBy);
    cache.get('b', tenBy);
    expect(cache.get('a', tenBy), 'as many as the capacity are kept').toBe(first);
    cache.get('c', tenBy);
    cache.get('a', tenBy);
    cache.get('b', tenBy);
    expect(loader.load.mock.calls.map(([url]) => url), 'c pushes out b, the one asked for longest ago').toEqual(['a', 'b', 'c', 'b']);

    const failing = cache.get('d', tenBy);
    await loader.settle('d', false);
    await expect(failing.picture).rejects.toThrow('404');
    cache.get('d', tenBy);
    expect(loader.load.mock.calls.filter(([url]) => url === 'd')).toHaveLength(2);
  });

  it('releases a picture that leaves the grid at once: its copy is closed, its load cancelled, a late arrival closed', async () => {
    const loader = fakeLoader();
    const cache = new PictureCache(loader.load, 8);
    for (const url of ['shown', 'kept', 'loading', 'late']) cache.get(url, tenBy);
    const shown = await loader.settle('shown');
    const kept = await loader.settle('kept');
    cache.retain(new Set(['kept']));
    expect(shown.copy.close).toHaveBeenCalled();
    expect(kept.copy.close).not.toHaveBeenCalled();
    expect(loader.signal('loading').aborted).toBe(true);
    const late = await loader.settle('late');
    expect(late.copy.close).toHaveBeenCalled();
    cache.get('shown', tenBy);
    expect(loader.load.mock.calls.filter(([url]) => url === 'shown')).toHaveLength(2);
  });

  it('a picture asked for in a later turn that arrives overtakes the ones still out; the placeholder overtakes none', async () => {
    const loader = fakeLoader();
    const cache = new PictureCache(loader.load, 8, (url) => url !== 'logo');
    const early = cache.get('early', tenBy);
    const sameTurn = cache.get('same', tenBy);
    const overtaken: string[] = [];
    early.overtaken.then((yes) => yes && overtaken.push('early'));
    sameTurn.overtaken.then((yes) => yes && overtaken.push('same'));
    await flush();
    cache.get('logo', tenBy);
    await loader.settle('logo');
    expect(overtaken).toEqual([]);
    await loader.settle('same');
    expect(overtaken).toEqual([]);
    cache.get('later', tenBy);
    await loader.settle('later');
    expect(overtaken).toEqual(['early']);
  });

  // The logo stays in the cache for good and every cell waits on it at every part: a wait that never
  // ended would hold the cell's closures for as long as the terminal runs.
  it('every wait for an overtake ends: false once the picture has arrived or failed, true when overtaken', async () => {
    const loader = fakeLoader();
    const cache = new PictureCache(loader.load, 8, (url) => url !== 'logo');
    const ended = (load: { overtaken: Promise<boolean> }) => Promise.race([load.overtaken, flush().then(() => 'still waiting')]);
    const logo = cache.get('logo', tenBy);
    const failing = cache.get('failing', tenBy);
    await flush();
    const late = cache.get('late', tenBy);
    expect(await ended(logo)).toBe('still waiting');
    await loader.settle('logo');
    await loader.settle('failing', false);
    await loader.settle('late');
    expect(await ended(logo)).toBe(false);
    expect(await ended(cache.get('logo', tenBy)), 'asked for again after it arrived').toBe(false);
    expect(await ended(failing)).toBe(false);
    expect(await ended(late)).toBe(false);
    const overtakenOne = cache.get('slow', tenBy);
    await flush();
    cache.get('fast', tenBy);
    await loader.settle('fast');
    expect(await ended(overtakenOne)).toBe(true);
  });
});

describe('loadPicture', () => {
  const created: HTMLImageElement[] = [];
  const draws: unknown[][] = [];
  let decode: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    created.length = 0;
    draws.length = 0;
    decode = vi.fn(function (this: HTMLImageElement) {
      created.push(this);
      return Promise.resolve();
    });
    Object.defineProperty(HTMLImageElement.prototype, 'decode', { configurable: true, value: decode });
    Object.defineProperty(HTMLImageElement.prototype, 'naturalWidth', { configurable: true, get: () => 2448 });
    Object.defineProperty(HTMLImageElement.prototype, 'naturalHeight', { configurable: true, get: () => 2048 });
    Object.defineProperty(HTMLCanvasElement.prototype, 'getContext', {
      configurable: true,
      value: () => ({ drawImage: (...args: unknown[]) => draws.push(args) })
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it('draws the copy at the size the cell asks for the natural size, keeps that size as numbers and clears the element', async () => {
    const cell = vi.fn(() => ({ width: 240, height: 240 }));
    const picture = await loadPicture('http://station/frame/0/0', cell, new AbortController().signal);
    // 2448 x 2048 into 240 x 240: the width decides.
    expect(draws).toEqual([[created[0], 0, 0, 240, Math.round(2048 * (240 / 2448))]]);
    expect(picture.copy).toBeInstanceOf(HTMLCanvasElement);
    expect([picture.copy.width, picture.copy.height]).toEqual([240, 201]);
    expect([picture.width, picture.height]).toEqual([2448, 2048]);
    expect(created[0].hasAttribute('src')).toBe(false);
  });

  it('a load cancelled while decoding clears the element, makes no copy and rejects', async () => {
    const abort = new AbortController();
    let decoded = (): void => undefined;
    decode.mockImplementation(function (this: HTMLImageElement) {
      created.push(this);
      return new Promise<void>((resolve) => (decoded = resolve));
    });
    const loading = loadPicture('http://station/frame/0/0', tenBy, abort.signal);
    expect(created[0].getAttribute('src')).toBe('http://station/frame/0/0');
    abort.abort();
    expect(created[0].hasAttribute('src')).toBe(false);
    decoded();
    await expect(loading).rejects.toThrow();
    expect(draws).toEqual([]);
  });
});

describe('loadHostPicture', () => {
  const frame = 'http://localhost:8890/frame/top/0?ts=5';
  /** Each request's URL and the fields of its query header. */
  let fetched: Array<{ url: string; fields: Record<string, string> }>;
  let answer: () => Promise<Response>;
  let bitmaps: Array<{ source: unknown; options?: ImageBitmapOptions; copy: ImageBitmap & { close: ReturnType<typeof vi.fn> } }>;
  beforeEach(() => {
    fetched = [];
    bitmaps = [];
    vi.stubGlobal('fetch', vi.fn((url: string, init?: RequestInit) => {
      const header = new Headers(init?.headers).get(PICTURE_QUERY_HEADER) ?? '';
      fetched.push({ url, fields: Object.fromEntries(new URLSearchParams(header)) });
      if (url === '/picture/cancel') return Promise.resolve(new Response(''));
      return new Promise<Response>((resolve, reject) => {
        init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        answer().then(resolve, reject);
      });
    }));
    vi.stubGlobal('ImageData', FakeImageData);
    vi.stubGlobal('createImageBitmap', vi.fn(async (source: unknown, options?: ImageBitmapOptions) => {
      // A blob without a size header is the full picture: 1000 x 500.
      const copy = fakeBitmap(options?.resizeWidth ?? 1000, options?.resizeHeight ?? 500);
      bitmaps.push({ source, options, copy });
      return copy;
    }));
  });
  afterEach(() => vi.unstubAllGlobals());

  it("asks for the cell's device pixels and takes what comes as the copy; a cell resized meanwhile gets it resized", async () => {
    // 2448 x 2048 in a box of 235 x 301: the host's BMP of 235 x 197.
    answer = async () => new Response(blackBmp(235, 197), { headers: { 'X-Natural-Width': '2448', 'X-Natural-Height': '2048' } });
    const picture = await loadHostPicture(frame, () => ({ width: 235.4, height: 300.6 }), new AbortController().signal);
    expect(fetched).toHaveLength(1);
    expect(fetched[0].url).toBe('/picture');
    expect(fetched[0].fields).toMatchObject({ url: frame, width: '235', height: '301' });
    expect(bitmaps).toHaveLength(1);
    // The pixels themselves, not a Blob: the engine would read a Blob through a URL of its own.
    expect(bitmaps[0].source).toBeInstanceOf(FakeImageData);
    expect(bitmaps[0].source).toMatchObject({ width: 235, height: 197 });
    expect(bitmaps[0].options).toBeUndefined();
    expect(picture).toEqual({ url: frame, width: 2448, height: 2048, copy: bitmaps[0].copy });

    const sizes = [{ width: 235, height: 197 }, { width: 400, height: 400 }];
    await loadHostPicture(frame, () => sizes.shift() ?? { width: 400, height: 400 }, new AbortController().signal);
    expect(bitmaps[1].options).toMatchObject({ resizeWidth: 400, resizeHeight: Math.round(2048 * (400 / 2448)) });
    // Every picture is asked for at the same URL: the engine keeps memory for every distinct URL a page loads.
    expect(fetched.map((request) => request.url)).toEqual(['/picture', '/picture']);
    expect(fetched[0].fields.id).not.toBe(fetched[1].fields.id);
  });

  it('a picture the host hands over as it came is decoded here at its own size first', async () => {
    answer = async () => new Response('png bytes', { headers: { 'Content-Type': 'image/png' } });
    const picture = await loadHostPicture(frame, () => ({ width: 100, height: 100 }), new AbortController().signal);
    expect(bitmaps.map((b) => b.options?.resizeWidth)).toEqual([undefined, 100]);
    expect(bitmaps[1].source).toBe(bitmaps[0].copy);
    expect(bitmaps[0].copy.close).toHaveBeenCalled();
    expect([picture.width, picture.height, picture.copy.width, picture.copy.height]).toEqual([1000, 500, 100, 50]);
  });

  it('rejects what the host could not fetch, and calls off at the host a load no longer wanted', async () => {
    answer = async () => new Response('picture not available\n', { status: 502 });
    await expect(loadHostPicture(frame, tenBy, new AbortController().signal)).rejects.toThrow('502');
    expect(bitmaps).toEqual([]);

    answer = () => new Promise<Response>(() => undefined);
    const abort = new AbortController();
    const loading = loadHostPicture(frame, tenBy, abort.signal);
    abort.abort();
    await expect(loading).rejects.toThrow();
    const [asked, cancelled] = fetched.slice(1);
    expect(cancelled).toEqual({ url: '/picture/cancel', fields: { id: asked.fields.id } });
    expect(bitmaps).toEqual([]);
  });
});

describe('pictureLoaderFor', () => {
  it('takes camera pictures through the host only on the host\'s page; a browser and the page\'s own files load directly', () => {
    expect(pictureLoaderFor('http:')).toBe(loadPicture);
    expect(pictureLoaderFor('https:')).toBe(loadPicture);
    const onHost = pictureLoaderFor('terminal:');
    const decoding: string[] = [];
    vi.stubGlobal('fetch', vi.fn(() => new Promise(() => undefined)));
    Object.defineProperty(HTMLImageElement.prototype, 'decode', {
      configurable: true,
      value(this: HTMLImageElement) {
        decoding.push(this.getAttribute('src')!);
        return new Promise(() => undefined);
      }
    });
    void onHost('http://localhost:8890/frame/a/0', tenBy, new AbortController().signal);
    void onHost('/icons/quorin-logo.svg', tenBy, new AbortController().signal);
    expect(vi.mocked(fetch).mock.calls.map(([url]) => String(url).split('?')[0])).toEqual(['/picture']);
    expect(decoding).toEqual(['/icons/quorin-logo.svg']);
    vi.unstubAllGlobals();
  });
});

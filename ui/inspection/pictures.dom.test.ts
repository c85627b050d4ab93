import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadPicture, PictureCache, type Picture, type PictureLoader } from './pictures';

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
    const picture = { url, width: 10, height: 10, bitmap: fakeBitmap() };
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
    expect(shown.bitmap.close).toHaveBeenCalled();
    expect(kept.bitmap.close).not.toHaveBeenCalled();
    expect(loader.signal('loading').aborted).toBe(true);
    const late = await loader.settle('late');
    expect(late.bitmap.close).toHaveBeenCalled();
    cache.get('shown', tenBy);
    expect(loader.load.mock.calls.filter(([url]) => url === 'shown')).toHaveLength(2);
  });

  it('a picture asked for in a later turn that arrives overtakes the ones still out; the placeholder overtakes none', async () => {
    const loader = fakeLoader();
    const cache = new PictureCache(loader.load, 8, (url) => url !== 'logo');
    const early = cache.get('early', tenBy);
    const sameTurn = cache.get('same', tenBy);
    const overtaken: string[] = [];
    early.overtaken.then(() => overtaken.push('early'));
    sameTurn.overtaken.then(() => overtaken.push('same'));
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
});

describe('loadPicture', () => {
  const created: HTMLImageElement[] = [];
  let decode: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    created.length = 0;
    decode = vi.fn(function (this: HTMLImageElement) {
      created.push(this);
      return Promise.resolve();
    });
    Object.defineProperty(HTMLImageElement.prototype, 'decode', { configurable: true, value: decode });
    Object.defineProperty(HTMLImageElement.prototype, 'naturalWidth', { configurable: true, get: () => 2448 });
    Object.defineProperty(HTMLImageElement.prototype, 'naturalHeight', { configurable: true, get: () => 2048 });
  });
  afterEach(() => vi.unstubAllGlobals());

  it('makes the copy at the size asked for the natural size, keeps that size as numbers and clears the element', async () => {
    const copy = fakeBitmap(240, 201);
    const createImageBitmap = vi.fn(async () => copy);
    vi.stubGlobal('createImageBitmap', createImageBitmap);
    const sizeFor = vi.fn(() => ({ width: 240, height: 201 }));
    const picture = await loadPicture('http://station/frame/0/0', sizeFor, new AbortController().signal);
    expect(sizeFor).toHaveBeenCalledWith(2448, 2048);
    expect(createImageBitmap).toHaveBeenCalledWith(created[0], expect.objectContaining({ resizeWidth: 240, resizeHeight: 201 }));
    expect(picture).toEqual({ url: 'http://station/frame/0/0', width: 2448, height: 2048, bitmap: copy });
    expect(created[0].hasAttribute('src')).toBe(false);
  });

  it('a load cancelled while decoding clears the element, makes no copy and rejects', async () => {
    const createImageBitmap = vi.fn(async () => fakeBitmap());
    vi.stubGlobal('createImageBitmap', createImageBitmap);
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
    expect(createImageBitmap).not.toHaveBeenCalled();
  });
});

import { describe, expect, it, vi } from 'vitest';
import type { AnnotationRecord } from '../link/protocol';
import { CanvasLoad, type Shown } from './canvasLoad';
import { PictureCache, type Picture } from './pictures';

/** A loader whose loads the test completes or fails by URL. */
function fakeLoader() {
  const pending = new Map<string, { resolve: (p: Picture) => void; reject: (e: Error) => void }>();
  const load = vi.fn((url: string) => new Promise<Picture>((resolve, reject) => pending.set(url, { resolve, reject })));
  const settle = async (url: string, ok = true): Promise<void> => {
    const entry = pending.get(url)!;
    if (ok) entry.resolve({ url, width: 10, height: 10, element: {} as HTMLImageElement });
    else entry.reject(new Error('404'));
    await Promise.resolve();
    await Promise.resolve();
  };
  return { load, settle };
}

const dent: AnnotationRecord[] = [{ label: 'DENT', coordinates: [{ x: 1, y: 1 }] }];
const scratch: AnnotationRecord[] = [{ label: 'SCRATCH', coordinates: [{ x: 2, y: 2 }] }];

function canvas() {
  const loader = fakeLoader();
  const shown: Array<Shown | null> = [];
  const view = new CanvasLoad(loader.load, (s) => shown.push(s));
  const current = () => {
    const last = shown.at(-1);
    return last ? { url: last.picture.url, labels: last.annotations.map((a) => a.label) } : null;
  };
  return { ...loader, view, shown, current };
}

describe('CanvasLoad', () => {
  it('keeps the old picture with its own outlines until the new one has loaded', async () => {
    const c = canvas();
    c.view.set('a', dent);
    expect(c.current()).toBeNull();
    await c.settle('a');
    expect(c.current()).toEqual({ url: 'a', labels: ['DENT'] });
    c.view.set('b', scratch);
    expect(c.current()).toEqual({ url: 'a', labels: ['DENT'] });
    await c.settle('b');
    expect(c.current()).toEqual({ url: 'b', labels: ['SCRATCH'] });
  });

  it('shows only the latest URL, whichever load finishes first', async () => {
    const c = canvas();
    c.view.set('a', dent);
    c.view.set('b', scratch);
    await c.settle('b');
    await c.settle('a');
    expect(c.current()).toEqual({ url: 'b', labels: ['SCRATCH'] });
    expect(c.shown).toHaveLength(1);
  });

  it('a failed load changes nothing', async () => {
    const c = canvas();
    c.view.set('a', dent);
    await c.settle('a');
    c.view.set('b', scratch);
    await c.settle('b', false);
    expect(c.current()).toEqual({ url: 'a', labels: ['DENT'] });
    const empty = canvas();
    empty.view.set('x', dent);
    await empty.settle('x', false);
    expect(empty.shown).toEqual([]);
  });

  it('new outlines for the displayed URL show at once without a reload; an empty URL drops the picture', async () => {
    const c = canvas();
    c.view.set('a', dent);
    await c.settle('a');
    c.view.set('a', scratch);
    expect(c.current()).toEqual({ url: 'a', labels: ['SCRATCH'] });
    expect(c.load).toHaveBeenCalledTimes(1);
    c.view.set('', []);
    expect(c.current()).toBeNull();
  });

  it('after dispose no load is shown', async () => {
    const c = canvas();
    c.view.set('a', dent);
    c.view.dispose();
    await c.settle('a');
    expect(c.shown).toEqual([]);
  });
});

describe('PictureCache', () => {
  it('loads a URL once while kept, forgets the oldest beyond its capacity, and retries a failed URL', async () => {
    const loader = fakeLoader();
    const cache = new PictureCache(loader.load, 2);
    const first = cache.get('a');
    expect(cache.get('a')).toBe(first);
    cache.get('b');
    cache.get('c');
    cache.get('a');
    expect(loader.load.mock.calls.map(([url]) => url)).toEqual(['a', 'b', 'c', 'a']);

    const failing = cache.get('d');
    await loader.settle('d', false);
    await expect(failing).rejects.toThrow('404');
    cache.get('d');
    expect(loader.load.mock.calls.filter(([url]) => url === 'd')).toHaveLength(2);
  });

  it('keeps only the retained URLs', () => {
    const loader = fakeLoader();
    const cache = new PictureCache(loader.load, 8);
    for (const url of ['a', 'b', 'c']) cache.get(url);
    cache.retain(new Set(['b', 'x']));
    for (const url of ['a', 'b', 'c']) cache.get(url);
    expect(loader.load.mock.calls.map(([url]) => url)).toEqual(['a', 'b', 'c', 'a', 'c']);
  });
});

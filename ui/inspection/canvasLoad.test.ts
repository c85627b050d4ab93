import { describe, expect, it, vi } from 'vitest';
import type { AnnotationRecord } from '../link/protocol';
import { CanvasLoad, type Shown } from './canvasLoad';
import type { Picture, PictureLoad } from './pictures';

const picture = (url: string): Picture => ({ url, width: 10, height: 10, copy: {} as ImageBitmap });
const flush = async (): Promise<void> => {
  for (let i = 0; i < 4; i++) await Promise.resolve();
};

/** A loader whose loads the test completes, fails or overtakes by URL. */
function fakeLoader() {
  const pending = new Map<string, { resolve: () => void; reject: () => void; overtake: () => void }>();
  const load = vi.fn((url: string): PictureLoad => {
    let overtake = (): void => undefined;
    const overtaken = new Promise<boolean>((resolve) => (overtake = () => resolve(true)));
    const loaded = new Promise<Picture>((resolve, reject) =>
      pending.set(url, { resolve: () => resolve(picture(url)), reject: () => reject(new Error('404')), overtake })
    );
    return { picture: loaded, overtaken };
  });
  const settle = async (url: string, outcome: 'ok' | 'fail' | 'overtaken' = 'ok'): Promise<void> => {
    const entry = pending.get(url)!;
    if (outcome === 'ok') entry.resolve();
    else if (outcome === 'fail') entry.reject();
    else entry.overtake();
    await flush();
  };
  return { load, settle };
}

const dent: AnnotationRecord[] = [{ label: 'DENT', coordinates: [{ x: 1, y: 1 }] }];
const scratch: AnnotationRecord[] = [{ label: 'SCRATCH', coordinates: [{ x: 2, y: 2 }] }];

function canvas(placeholder: 'loads' | 'fails' = 'loads') {
  const loader = fakeLoader();
  const shown: Array<Shown | null> = [];
  const logo = (): PictureLoad => ({
    picture: placeholder === 'loads' ? Promise.resolve(picture('logo')) : Promise.reject(new Error('404')),
    overtaken: new Promise(() => undefined)
  });
  const view = new CanvasLoad(loader.load, logo, (s) => shown.push(s));
  const current = () => {
    const last = shown.at(-1);
    return last ? { url: last.picture?.url ?? null, labels: last.annotations.map((a) => a.label), missing: last.missing } : null;
  };
  return { ...loader, view, shown, current };
}

describe('CanvasLoad', () => {
  it('keeps the old picture with its own outlines until the new one has loaded', async () => {
    const c = canvas();
    c.view.set('a', dent);
    expect(c.current()).toBeNull();
    await c.settle('a');
    expect(c.current()).toEqual({ url: 'a', labels: ['DENT'], missing: false });
    c.view.set('b', scratch);
    expect(c.current()).toEqual({ url: 'a', labels: ['DENT'], missing: false });
    await c.settle('b');
    expect(c.current()).toEqual({ url: 'b', labels: ['SCRATCH'], missing: false });
  });

  it('shows only the latest URL, whichever load finishes first', async () => {
    const c = canvas();
    c.view.set('a', dent);
    c.view.set('b', scratch);
    await c.settle('b');
    await c.settle('a');
    expect(c.current()).toEqual({ url: 'b', labels: ['SCRATCH'], missing: false });
    expect(c.shown).toHaveLength(1);
  });

  it.each([
    { outcome: 'fail' as const, placeholder: 'loads' as const, shows: 'logo' },
    { outcome: 'overtaken' as const, placeholder: 'loads' as const, shows: 'logo' },
    { outcome: 'fail' as const, placeholder: 'fails' as const, shows: null }
  ])('a picture that is $outcome shows the missing mark over the placeholder ($placeholder), never an old picture', async ({ outcome, placeholder, shows }) => {
    const c = canvas(placeholder);
    c.view.set('a', dent);
    await c.settle('a');
    c.view.set('b', scratch);
    await c.settle('b', outcome);
    expect(c.current()).toEqual({ url: shows, labels: [], missing: true });
  });

  it('a picture that arrives after it was marked missing replaces the mark; a stale failure changes nothing', async () => {
    const c = canvas();
    c.view.set('a', dent);
    await c.settle('a', 'overtaken');
    await c.settle('a');
    expect(c.current()).toEqual({ url: 'a', labels: ['DENT'], missing: false });
    c.view.set('b', scratch);
    c.view.set('c', scratch);
    await c.settle('b', 'fail');
    expect(c.current()).toEqual({ url: 'a', labels: ['DENT'], missing: false });
  });

  it('new outlines for the displayed URL show at once without a reload; an empty URL drops the picture', async () => {
    const c = canvas();
    c.view.set('a', dent);
    await c.settle('a');
    c.view.set('a', scratch);
    expect(c.current()).toEqual({ url: 'a', labels: ['SCRATCH'], missing: false });
    expect(c.load).toHaveBeenCalledTimes(1);
    c.view.set('', []);
    expect(c.current()).toBeNull();
  });

  it('after dispose no load is shown', async () => {
    const c = canvas();
    c.view.set('a', dent);
    c.view.dispose();
    await c.settle('a');
    await c.settle('a', 'overtaken');
    expect(c.shown).toEqual([]);
  });
});

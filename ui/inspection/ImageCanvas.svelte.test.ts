import { render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ImageCanvas from './ImageCanvas.svelte';
import { pictureCache } from './pictures';

/** jsdom lays nothing out and observes no sizes: the test sets the cell's size and fires the observer. */
let cell = { width: 600, height: 500 };
const observers: Array<() => void> = [];
const drawn: Array<{ target: HTMLCanvasElement; copy: unknown; width: number; height: number }> = [];
const requested: string[] = [];
/** The display copies made: the full-size picture drawn into a canvas of its own. */
const copies = () => drawn.filter((d) => d.copy instanceof HTMLImageElement);

beforeEach(() => {
  cell = { width: 600, height: 500 };
  for (const list of [observers, drawn, requested]) list.length = 0;
  vi.stubGlobal('ResizeObserver', class {
    constructor(private readonly report: () => void) {}
    observe() { observers.push(this.report); }
    disconnect() {}
  });
  const image = HTMLImageElement.prototype;
  Object.defineProperty(image, 'decode', { configurable: true, value(this: HTMLImageElement) { requested.push(this.src); return Promise.resolve(); } });
  Object.defineProperty(image, 'naturalWidth', { configurable: true, get: () => 2448 });
  Object.defineProperty(image, 'naturalHeight', { configurable: true, get: () => 2048 });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get() { return this.classList.contains('canvas') ? cell.width : 0; } });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get() { return this.classList.contains('canvas') ? cell.height : 0; } });
  Object.defineProperty(HTMLCanvasElement.prototype, 'getContext', {
    configurable: true,
    value(this: HTMLCanvasElement) {
      return { drawImage: (copy: unknown, _x: number, _y: number, width: number, height: number) => drawn.push({ target: this, copy, width, height }) };
    }
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  pictureCache.retain(new Set());
});

const settle = async (): Promise<void> => {
  for (let i = 0; i < 6; i++) await Promise.resolve();
  flushSync();
};

describe('ImageCanvas', () => {
  it('a resize fits picture and outlines anew from the held copy, without asking for the picture again; leaving releases its canvas', async () => {
    const url = 'http://station:9000/frame/0/0?ts=1';
    const annotations = [{ label: 'DENT', coordinates: [{ x: 1224, y: 1024 }, { x: 2448, y: 2048 }] }];
    const { container, unmount } = render(ImageCanvas, { image: url, annotations });
    await settle();
    const box = () => container.querySelector<HTMLElement>('.box')!;
    const points = () => container.querySelector('polygon')!.getAttribute('points');
    // 2448 x 2048 into 600 x 500: the height decides, scale 500 / 2048.
    expect(copies().map((c) => [c.width, c.height])).toEqual([[598, 500]]);
    expect(box().style.width).toBe(`${2448 * (500 / 2048)}px`);
    expect(points()).toBe('298.828125,250 597.65625,500');

    cell = { width: 300, height: 400 };
    for (const report of observers) report();
    flushSync();
    expect(box().style.width).toBe('300px');
    expect(points()).toBe(`150,${1024 * (300 / 2448)} 300,${2048 * (300 / 2448)}`);
    expect(drawn.at(-1)).toMatchObject({ copy: copies()[0].target, width: 300, height: Math.round(2048 * (300 / 2448)) });
    expect(requested).toEqual([url]);
    expect(copies()).toHaveLength(1);

    const canvas = container.querySelector('canvas')!;
    unmount();
    expect([canvas.width, canvas.height]).toEqual([0, 0]);
  });
});

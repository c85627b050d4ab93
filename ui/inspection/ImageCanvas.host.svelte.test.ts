import { render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ImageCanvas from './ImageCanvas.svelte';
import { PICTURE_QUERY_HEADER, pictureCache } from './pictures';
import { blackBmp, FakeImageData } from './testing/bmpBytes';

// The canvas as it runs on the host's page: camera pictures come through the host's endpoint.
vi.mock('./pictures', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./pictures')>();
  return { ...actual, pictureCache: new actual.PictureCache(actual.pictureLoaderFor('terminal:'), 24) };
});

const drawn: Array<{ copy: unknown; width: number; height: number }> = [];
const asked: URLSearchParams[] = [];
const bitmaps: Array<{ width: number; height: number }> = [];

beforeEach(() => {
  for (const list of [drawn, asked, bitmaps]) list.length = 0;
  vi.stubGlobal('ResizeObserver', class {
    constructor(private readonly report: () => void) {}
    observe() { this.report(); }
    disconnect() {}
  });
  vi.stubGlobal('fetch', vi.fn(async (_url: string, init?: RequestInit) => {
    asked.push(new URLSearchParams(new Headers(init?.headers).get(PICTURE_QUERY_HEADER) ?? ''));
    // What the host sends for 2448 x 2048 in this cell: a BMP of 598 x 500.
    return new Response(blackBmp(598, 500), {
      headers: { 'Content-Type': 'image/bmp', 'X-Natural-Width': '2448', 'X-Natural-Height': '2048' }
    });
  }));
  vi.stubGlobal('ImageData', FakeImageData);
  vi.stubGlobal('createImageBitmap', vi.fn(async (...args: unknown[]) => {
    // Only the host's BMP, taken as it is: no resizing.
    expect(args).toHaveLength(1);
    const bitmap = { width: 598, height: 500, close: vi.fn() };
    bitmaps.push(bitmap);
    return bitmap;
  }));
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get() { return this.classList.contains('canvas') ? 300 : 0; } });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get() { return this.classList.contains('canvas') ? 250 : 0; } });
  Object.defineProperty(HTMLCanvasElement.prototype, 'getContext', {
    configurable: true,
    value: () => ({ drawImage: (copy: unknown, _x: number, _y: number, width: number, height: number) => drawn.push({ copy, width, height }) })
  });
  vi.stubGlobal('devicePixelRatio', 2);
});
afterEach(() => {
  vi.unstubAllGlobals();
  pictureCache.retain(new Set());
});

describe('ImageCanvas on the host', () => {
  it("asks the host for the picture at the cell's device pixels and draws what comes, outlines from the natural size", async () => {
    const url = 'http://localhost:8890/frame/top/0?ts=1';
    const annotations = [{ label: 'DENT', coordinates: [{ x: 2448, y: 2048 }] }];
    const { container } = render(ImageCanvas, { image: url, annotations });
    for (let i = 0; i < 8; i++) await Promise.resolve();
    flushSync();
    expect(asked.map((q) => [q.get('url'), q.get('width'), q.get('height')])).toEqual([[url, '600', '500']]);
    // 2448 x 2048 into 300 x 250 CSS pixels: the height decides, scale 250 / 2048, at 2 device pixels each.
    const scale = 250 / 2048;
    expect(bitmaps).toEqual([expect.objectContaining({ width: Math.round(2448 * scale * 2), height: 500 })]);
    expect(drawn.at(-1)).toEqual({ copy: bitmaps[0], width: Math.round(2448 * scale * 2), height: 500 });
    expect(container.querySelector<HTMLElement>('.box')!.style.width).toBe(`${2448 * scale}px`);
    expect(container.querySelector('polygon')!.getAttribute('points')).toBe(`${2448 * scale},250`);
  });
});

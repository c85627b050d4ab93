import { render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isConnected } from '../link/connectionState';
import type { ImageRecord } from '../link/protocol';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { imageBaseUrl, isConfigLoaded, operationalModus, positionMatchGrid } from '../state/configStore';
import { InferenceStore } from '../state/inferenceStore';
import InspectionView from './InspectionView.svelte';
import { pictureCache } from './pictures';

/** Two rows of four cameras, as the line's position grid names them. */
const slots = [0, 1].map((row) => [0, 1, 2, 3].map((column) => ({ perspective: row * 4 + column, index: 0 })));
const dent = (x: number) => ({ label: 'DENT', coordinates: [{ x, y: 10 }, { x: x + 100, y: 200 }, { x, y: 300 }] });
/** A part's records; the first camera sees `dents` defects. */
const records = (dents = 0): ImageRecord[] =>
  slots.flat().map(({ perspective }) => ({ perspective, index: 0, annotations: perspective === 0 ? Array.from({ length: dents }, (_, i) => dent(100 * i)) : [] }));

let ws: FakeWebSocketService;
let store: InferenceStore;
/** Every canvas and outline shape that entered the page, also inside a subtree added at once. */
let attachedCanvases = 0;
let attachedShapes = 0;
let watch: MutationObserver;
/** Waits that cells have put on their loads' overtake and that have not ended yet. */
let openWaits = 0;

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.stubGlobal('ResizeObserver', class {
    observe() {}
    disconnect() {}
  });
  vi.stubGlobal('createImageBitmap', vi.fn(async () => ({ width: 100, height: 80, close: vi.fn() })));
  Object.defineProperty(HTMLImageElement.prototype, 'decode', { configurable: true, value: () => Promise.resolve() });
  Object.defineProperty(HTMLImageElement.prototype, 'naturalWidth', { configurable: true, get: () => 2448 });
  Object.defineProperty(HTMLImageElement.prototype, 'naturalHeight', { configurable: true, get: () => 2048 });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get() { return this.classList.contains('canvas') ? 300 : 0; } });
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get() { return this.classList.contains('canvas') ? 250 : 0; } });
  Object.defineProperty(HTMLCanvasElement.prototype, 'getContext', { configurable: true, value: () => ({ drawImage() {} }) });
  attachedCanvases = 0;
  attachedShapes = 0;
  const count = (node: Node, tag: string): number =>
    node instanceof Element ? Number(node.localName === tag) + node.getElementsByTagName(tag).length : 0;
  watch = new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        attachedCanvases += count(node, 'canvas');
        attachedShapes += count(node, 'polygon');
      }
    }
  });
  watch.observe(document.body, { childList: true, subtree: true });
  openWaits = 0;
  const get = pictureCache.get.bind(pictureCache);
  vi.spyOn(pictureCache, 'get').mockImplementation((url, cell) => {
    const load = get(url, cell);
    const overtaken = {
      then(onSettled: (overtakenNow: boolean) => unknown) {
        openWaits += 1;
        return load.overtaken.then((overtakenNow) => ((openWaits -= 1), onSettled(overtakenNow)));
      }
    } as Promise<boolean>;
    return { ...load, overtaken };
  });
  imageBaseUrl.set('http://localhost:9000');
  operationalModus.set('Default');
  positionMatchGrid.set(slots);
  isConfigLoaded.set(true);
  ws = installFakeConnection();
  isConnected.set(true);
  store = new InferenceStore();
  store.init();
});

afterEach(() => {
  watch.disconnect();
  store.cleanup();
  resetFakeConnection();
  isConnected.set(false);
  isConfigLoaded.set(false);
  positionMatchGrid.set(null);
  imageBaseUrl.set('');
  pictureCache.retain(new Set());
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const settle = async (): Promise<void> => {
  for (let i = 0; i < 8; i++) await Promise.resolve();
  flushSync();
};

const shownPictures = (container: HTMLElement) => [...container.querySelectorAll('canvas.picture')].map((canvas) => canvas.getAttribute('data-src'));

describe('InspectionView over many parts', () => {
  it('keeps the grid hidden under the waiting message between parts: after ten parts the page has attached the canvases and outline shapes of one, and waits on the loads of one', async () => {
    const { container } = render(InspectionView);
    const content = container.querySelector<HTMLElement>('.content')!;
    for (let part = 1; part <= 10; part++) {
      ws.receive('new_cycle');
      await settle();
      expect(content.dataset.viewMode).toBe('Waiting');
      // The cells' canvases wait in the page, out of sight (before the first part with the placeholder).
      expect(container.querySelectorAll('canvas.picture')).toHaveLength(8);
      expect(container.querySelector('.grid-holder')!.classList.contains('waiting')).toBe(true);
      expect(container.querySelector('.waiting-message')).not.toBeNull();

      vi.setSystemTime(new Date(2027, 0, 4, 5, 0, part));
      // Parts with 0, 1, 2, 0, 1, ... defects on the first camera.
      ws.receive('image_datas', records(part % 3));
      await settle();
      expect(attachedCanvases).toBe(8);
      // Every cell showed the placeholder logo, which stays loaded for good, before this part's picture.
      expect(openWaits).toBeLessThanOrEqual(8);
      expect(attachedShapes).toBe(Math.min(part, 2));
      const outlines = [...container.querySelectorAll('polygon')].filter((shape) => shape.getAttribute('points') !== '');
      expect(outlines).toHaveLength(part % 3);
      expect(content.dataset.viewMode).toBe('Images');
      expect(container.querySelector('.grid-holder')!.classList.contains('waiting')).toBe(false);
      expect(container.querySelector('.waiting-message')).toBeNull();
      const shown = shownPictures(container);
      expect(shown).toHaveLength(8);
      expect(shown.every((url) => url?.endsWith(`?ts=${new Date(2027, 0, 4, 5, 0, part).getTime()}`))).toBe(true);
    }
  });

  it('removes the grid, canvases and all, when the backend is gone', async () => {
    const { container } = render(InspectionView);
    ws.receive('image_datas', records());
    await settle();
    expect(shownPictures(container)).toHaveLength(8);

    isConnected.set(false);
    await settle();
    expect(container.querySelector('.grid-holder')).toBeNull();
    expect(container.querySelectorAll('canvas')).toHaveLength(0);
    expect(container.querySelector('.waiting-message')).not.toBeNull();
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { drawLogoSample } from './mockSampleImage';

/** An image element that "loads" at once with the given natural size. */
function stubImage(naturalWidth: number, naturalHeight: number): void {
  vi.stubGlobal(
    'Image',
    class {
      naturalWidth = naturalWidth;
      naturalHeight = naturalHeight;
      onload: (() => void) | null = null;
      onerror: (() => void) | null = null;
      set src(_value: string) {
        queueMicrotask(() => this.onload?.());
      }
    }
  );
}

function stubContext(context: Partial<CanvasRenderingContext2D> | null): void {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(context as CanvasRenderingContext2D);
  vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((callback) => callback(new Blob([new Uint8Array([0xff, 0xd8])])));
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('drawLogoSample', () => {
  it('fits the logo into 560 x 560 on a white 800 x 800 canvas; a logo without natural size counts as 192 x 118', async () => {
    const calls: unknown[][] = [];
    stubImage(0, 0);
    stubContext({
      fillRect: (...args: unknown[]) => void calls.push(['fillRect', ...args]),
      drawImage: (...args: unknown[]) => void calls.push(['drawImage', ...args.slice(1)])
    } as Partial<CanvasRenderingContext2D>);
    const bytes = await drawLogoSample();
    expect([...bytes]).toEqual([0xff, 0xd8]);
    const scale = 560 / 192;
    expect(calls).toEqual([
      ['fillRect', 0, 0, 800, 800],
      ['drawImage', 120, (800 - 118 * scale) / 2, 560, 118 * scale]
    ]);
    expect(HTMLCanvasElement.prototype.toBlob).toHaveBeenCalledWith(expect.any(Function), 'image/jpeg', 0.95);
  });

  it('fails plainly without a 2D context', async () => {
    stubImage(192, 118);
    stubContext(null);
    await expect(drawLogoSample()).rejects.toThrow('Failed to get canvas context');
  });
});

// Camera pictures in terminal-app come through the host's picture endpoint at line rate: the 8 cells of
// 2448 x 2048 pictures at 2 parts a second are drawn from what the host sent, none is missing, and the
// page itself never loads from the image server. Screenshots at the three
// panel sizes go to out/host-shots/.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { until } from 'selenium-webdriver';
import { imageRecord, startPart } from '../support/inspection.ts';
import { automationBinary, repoRoot, requireBinary, startStation, waitFor } from './harness.ts';

const DRIVER_PORT = 4449;
const shots = join(repoRoot, 'out/host-shots');
const lineRate = {
  mode: 'endless' as const,
  rate: 120,
  cameras: 8,
  imageSize: { width: 2448, height: 2048 },
  defectRate: 1,
  annotations: 3,
  autoplay: true
};

interface Seen {
  cells: number;
  drawn: number;
  missing: number;
  sameOrigin: number;
}

// What the page shows: the cells, those with a picture drawn, the missing marks, and the drawn cells
// whose pixels are the page's own (a picture drawn from the image server's origin taints its canvas,
// and reading it back throws).
const LOOK = `
  const canvases = [...document.querySelectorAll('canvas.picture')].filter((c) => c.width > 0 && c.height > 0);
  return {
    cells: document.querySelectorAll('.cell').length,
    drawn: canvases.length,
    missing: document.querySelectorAll('.missing').length,
    sameOrigin: canvases.filter((c) => {
      try { c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1); return true; } catch { return false; }
    }).length
  };`;

describe('native picture path in terminal-app', { concurrency: false }, () => {
  for (const screen of ['1280x800', '1024x600', '800x480'] as const) {
    test(`at ${screen} every cell shows a picture through the host, at line rate`, async () => {
      await requireBinary(automationBinary);
      mkdirSync(shots, { recursive: true });
      const station = await startStation({ screen, simulator: lineRate });
      try {
        const { session } = await station.startDriven(DRIVER_PORT);
        await session.wait(until.urlIs('terminal://localhost/home'), 30_000);
        // Each part empties the grid first: all eight stand only between its pictures and the next part.
        await waitFor('eight pictures on screen', 60_000, async () => (await session.executeScript<Seen>(LOOK)).drawn === 8);
        await station.screenshot(`${shots}/native-pictures-${screen}.png`);
        const looks: Seen[] = [];
        for (const end = Date.now() + 3000; Date.now() < end; await delay(40)) looks.push(await session.executeScript<Seen>(LOOK));
        assert.ok(looks.every((look) => look.cells === 8 || look.cells === 0), JSON.stringify(looks));
        assert.ok(looks.filter((look) => look.drawn === 8).length >= 3, JSON.stringify(looks));
        assert.ok(looks.every((look) => look.missing === 0 && look.sameOrigin === look.drawn), JSON.stringify(looks));
        await session.quit().catch(() => {});
      } finally {
        await station.stop();
      }
    });
  }

  test('a picture the image server does not have gets the missing mark; the others stand', async () => {
    await requireBinary(automationBinary);
    const station = await startStation();
    try {
      const { session } = await station.startDriven(DRIVER_PORT);
      await session.wait(until.urlIs('terminal://localhost/home'), 30_000);
      // The simulator has pictures of slot 0 only: slot 5 answers 404, which the host hands on as no picture.
      startPart(station.sim, [imageRecord(0, 0), imageRecord(1, 0), imageRecord(2, 0), imageRecord(3, 5)]);
      const at = (perspective: number, index: number) => ({ perspective, index });
      station.sim.push('cycle_complete', [[at(0, 0), at(1, 0)], [at(2, 0), at(3, 5)]]);
      let last: unknown;
      const look = await waitFor('the missing mark', 30_000, async () => {
        const seen = await session.executeScript<Seen & { marks: string[] }>(
          LOOK.replace('return {', "return { marks: [...document.querySelectorAll('.missing')].map((e) => e.textContent),")
        );
        last = seen;
        return seen.missing === 1 && seen.drawn >= 4 ? seen : undefined;
      }).catch((error: unknown) => {
        throw new Error(`${String(error)}: ${JSON.stringify(last)}`);
      });
      assert.deepEqual(look.marks, ['Bild nicht verfügbar']);
      // Three pictures and the placeholder under the mark.
      assert.equal(look.drawn, 4);
      await session.quit().catch(() => {});
    } finally {
      await station.stop();
    }
  });
});

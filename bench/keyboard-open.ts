// Time from a tap on a text field to the frame that shows the on-screen keyboard, in Debian's Chromium
// (touch, the station's 1280 x 800), against its peer in the same run: a tap on a field that opens no
// keyboard (a date input), which costs only the focus and its frame. Measured from the tap's pointerdown
// to the first task after the next animation frame, at full speed and with the CPU slowed four times
// (the station is a small ARM panel PC that renders in software). Prints a table and asserts nothing.
//
//   node --import tsx bench/keyboard-open.ts [taps]
import { chromium, type Page } from '@playwright/test';
import { Simulator } from '../sim/src/index.ts';
import { uiBuild } from '../e2e/support/paths.ts';
import { startStaticServer } from '../e2e/support/staticServer.ts';

const taps = Number(process.argv[2] ?? 20);

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/**
 * Arms the page to time the next tap on `selector`. Given as text: the loader renames functions compiled
 * here, and the browser would not know its helper. It ends in `undefined` so that the evaluation does not
 * wait for the timing itself.
 */
async function armTiming(page: Page, selector: string, waitsForKeyboard: boolean): Promise<void> {
  await page.evaluate(`
    window.tapToFrame = new Promise((resolve) => {
      const field = document.querySelector(${JSON.stringify(selector)});
      const panel = document.querySelector('.keyboard-panel');
      field.addEventListener('pointerdown', (down) => {
        const afterFrame = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - down.timeStamp), 0));
        if (!${waitsForKeyboard}) return field.addEventListener('focus', afterFrame, { once: true });
        const watch = new MutationObserver(() => {
          if (!panel.classList.contains('shown')) return;
          watch.disconnect();
          afterFrame();
        });
        watch.observe(panel, { attributes: true, attributeFilter: ['class'] });
      }, { once: true });
    });
    undefined;
  `);
}

async function tapTimes(page: Page, selector: string, waitsForKeyboard: boolean): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < taps; i++) {
    await armTiming(page, selector, waitsForKeyboard);
    await page.locator(selector).tap();
    times.push(await page.evaluate<number>('window.tapToFrame'));
    // Back to the start: no focus and no keyboard.
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.locator('.keyboard-panel').waitFor({ state: 'hidden' });
  }
  return times;
}

const sim = await Simulator.start({ port: 8888, imagePort: 0, autoplay: false, log: () => {} });
const ui = await startStaticServer(uiBuild);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
try {
  console.log(`${taps} taps each; tap (pointerdown) to the task after the next frame\n`);
  console.log('| CPU | field | median | min-max |');
  console.log('|---|---|---|---|');
  for (const slowdown of [1, 4]) {
    const context = await browser.newContext({ hasTouch: true, viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${ui.url}/`);
    await page.waitForURL(/\/home$/);
    await page.locator('.keyboard-panel [data-skbtn="{shift}"]').first().waitFor({ state: 'attached' });
    await page.evaluate(() => {
      const header = document.querySelector('header')!;
      header.append(Object.assign(document.createElement('input'), { id: 'bench-text', type: 'text' }));
      header.append(Object.assign(document.createElement('input'), { id: 'bench-date', type: 'date' }));
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
    for (const [label, selector, waitsForKeyboard] of [
      ['text field, keyboard opens', '#bench-text', true],
      ['date field, no keyboard (peer)', '#bench-date', false]
    ] as const) {
      const times = await tapTimes(page, selector, waitsForKeyboard);
      console.log(
        `| ${slowdown}x | ${label} | ${median(times).toFixed(1)} ms | ${Math.min(...times).toFixed(1)}-${Math.max(...times).toFixed(1)} ms |`
      );
    }
    await context.close();
  }
} finally {
  await browser.close();
  await ui.close();
  await sim.stop();
}

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostBridge, removeFakeHostBridge, type FakeHostBridge } from '../update/testing/fakeHostBridge';
import { createHostKeyHandler } from './hostKeys';
import { captureConsole, type ConsoleCapture } from './testing/consoleCapture';

const START = Date.UTC(2025, 0, 10, 9, 0, 0);

let host: FakeHostBridge;
let log: ConsoleCapture;

/** Presses keys at the given offsets (ms) from START and returns the commands sent to the host. */
async function press(keys: Array<[key: string, at: number]>): Promise<string[]> {
  const handle = createHostKeyHandler();
  for (const [key, at] of keys) {
    vi.setSystemTime(START + at);
    handle({ key });
  }
  await vi.advanceTimersByTimeAsync(0);
  return host.calls.map((call) => call.cmd);
}

beforeEach(() => {
  vi.useFakeTimers();
  log = captureConsole();
  host = installFakeHostBridge();
  for (const cmd of ['toggle_devtools', 'toggle_fullscreen', 'relaunch_appimage']) host.handle(cmd, () => null);
});

afterEach(() => {
  removeFakeHostBridge();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('host key handler', () => {
  it.each([
    { keys: [['F12', 0]], sent: ['toggle_devtools'] },
    { keys: [['F11', 0], ['F11', 10]], sent: ['toggle_fullscreen', 'toggle_fullscreen'] },
    { keys: [['a', 0], ['Enter', 10]], sent: [] },
    { keys: [['Escape', 0]], sent: [] },
    { keys: [['Escape', 0], ['Escape', 500]], sent: ['relaunch_appimage'] },
    { keys: [['Escape', 0], ['Escape', 600]], sent: [] },
    { keys: [['Escape', 0], ['Escape', 600], ['Escape', 900]], sent: ['relaunch_appimage'] },
    { keys: [['Escape', 0], ['Escape', 200], ['Escape', 400]], sent: ['relaunch_appimage'] },
    { keys: [['Escape', 0], ['Escape', 200], ['Escape', 400], ['Escape', 600]], sent: ['relaunch_appimage', 'relaunch_appimage'] },
    { keys: [['Escape', 0], ['F12', 100], ['Escape', 200]], sent: ['toggle_devtools', 'relaunch_appimage'] }
  ] as Array<{ keys: Array<[string, number]>; sent: string[] }>)('$keys sends $sent', async ({ keys, sent }) => {
    expect(await press(keys)).toEqual(sent);
  });

  it('invokes nothing outside the host, yet pairs the Escape presses there too', async () => {
    removeFakeHostBridge();
    const handle = createHostKeyHandler();
    for (const key of ['F12', 'F11', 'Escape', 'Escape']) handle({ key });
    vi.setSystemTime(START);
    handle({ key: 'Escape' });
    await vi.advanceTimersByTimeAsync(0);
    expect(log.calls()).toEqual([]);

    host = installFakeHostBridge();
    host.handle('relaunch_appimage', () => null);
    vi.setSystemTime(START + 300);
    handle({ key: 'Escape' });
    await vi.advanceTimersByTimeAsync(0);
    expect(host.calls.map((call) => call.cmd)).toEqual(['relaunch_appimage']);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostBridge, removeFakeHostBridge, type FakeHostBridge } from '../update/testing/fakeHostBridge';
import { HOST_API_GLOBAL, invokeHost, invokeHostCommand, isHostEnvironment } from './hostBridge';
import { captureConsole, type ConsoleCapture } from './testing/consoleCapture';

let log: ConsoleCapture;

beforeEach(() => {
  log = captureConsole();
});

afterEach(() => {
  removeFakeHostBridge();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('isHostEnvironment', () => {
  it.each([
    { name: 'no window', page: undefined, expected: false },
    { name: 'a window without the host', page: {}, expected: false },
    { name: 'the bridge', page: { hostBridge: {} }, expected: true },
    { name: "the host's global API object", page: { [HOST_API_GLOBAL]: {} }, expected: true }
  ])('is $expected with $name', ({ page, expected }) => {
    vi.stubGlobal('window', page);
    expect(isHostEnvironment()).toBe(expected);
  });
});

describe('host commands', () => {
  let host: FakeHostBridge;
  beforeEach(() => {
    host = installFakeHostBridge();
  });

  it('passes on the result and the failure of a command', async () => {
    host.handle('plugin:app|version', () => '43.7.0');
    host.handle('plugin:process|restart', () => {
      throw new Error('not allowed');
    });
    await expect(invokeHostCommand('plugin:app|version')).resolves.toBe('43.7.0');
    await expect(invokeHostCommand('plugin:process|restart')).rejects.toBe('not allowed');
    expect(host.calls).toEqual([
      { cmd: 'plugin:app|version', args: {} },
      { cmd: 'plugin:process|restart', args: {} }
    ]);
  });

  it('invokeHost sends the bare command and reports a failure only to the console', async () => {
    host.handle('toggle_fullscreen', () => null);
    invokeHost('toggle_fullscreen');
    invokeHost('toggle_unknown');
    await vi.waitFor(() => expect(log.withFirst('[host] toggle_unknown failed:')).toEqual([['command not available: toggle_unknown']]));
    expect(host.calls).toEqual([
      { cmd: 'toggle_fullscreen', args: {} },
      { cmd: 'toggle_unknown', args: {} }
    ]);
    expect(log.withFirst('[host] toggle_fullscreen failed:')).toEqual([]);
  });

  it('fails a command outside the host', async () => {
    removeFakeHostBridge();
    await expect(invokeHostCommand('plugin:app|version')).rejects.toThrow('Host bridge not available');
  });
});

import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { backendRestartCount } from '../../boot/storeFactory';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../../link/testing/fakeConnection';
import { APP_RESTART_GUARD_MS, RestartOptions } from './restartOptions';

let connection: FakeWebSocketService;
let dialog: RestartOptions;
let closes: number;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  connection = installFakeConnection();
  backendRestartCount.set(2);
  closes = 0;
  dialog = new RestartOptions(() => (closes += 1));
});

afterEach(() => {
  dialog.destroy();
  backendRestartCount.set(0);
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('restart application', () => {
  it('stays busy until the backend restart count rises, then closes by itself', async () => {
    await dialog.restartApplication();
    expect(connection.sent).toEqual([['restart_application', null]]);
    expect([get(dialog.restartingApp), get(dialog.busy)]).toEqual([true, true]);

    await dialog.restartApplication();
    expect(connection.sentTypes()).toEqual(['restart_application']);

    backendRestartCount.set(3);
    expect([get(dialog.restartingApp), closes, vi.getTimerCount()]).toEqual([false, 1, 0]);
  });

  it('becomes usable again when the guard runs out, without closing', async () => {
    await dialog.restartApplication();
    await vi.advanceTimersByTimeAsync(APP_RESTART_GUARD_MS - 1);
    expect(get(dialog.restartingApp)).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect([get(dialog.restartingApp), closes]).toEqual([false, 0]);
    backendRestartCount.set(3);
    expect(closes).toBe(0);
  });

  it('cancels the guard when taken down', async () => {
    await dialog.restartApplication();
    dialog.destroy();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe.each([
  ['restart_application', 'restartingApp', (d: RestartOptions) => d.restartApplication()],
  ['restart_pc', 'restartingPc', (d: RestartOptions) => d.restartPc()],
  ['shutdown_pc', 'shuttingDown', (d: RestartOptions) => d.shutDown()]
] as const)('%s', (type, flag, press) => {
  it('is logged and leaves the dialog usable when it cannot be sent', async () => {
    connection.setConnected(false);
    await press(dialog);
    expect(get(dialog[flag])).toBe(false);
    expect(console.error).toHaveBeenCalledWith(`Failed to ${type}:`, expect.objectContaining({ message: 'WebSocket not connected' }));
    expect(vi.getTimerCount()).toBe(0);
  });

  it('sends once without payload, however often pressed', async () => {
    await press(dialog);
    await press(dialog);
    expect(connection.sent).toEqual([[type, null]]);
    expect(get(dialog[flag])).toBe(true);
  });
});

it('the computer restart and the shutdown never leave their busy state', async () => {
  await dialog.restartPc();
  await dialog.shutDown();
  backendRestartCount.set(5);
  await vi.advanceTimersByTimeAsync(2 * APP_RESTART_GUARD_MS);
  expect([get(dialog.restartingPc), get(dialog.shuttingDown), get(dialog.busy), closes]).toEqual([true, true, true, 0]);
});

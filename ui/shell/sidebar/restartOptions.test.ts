import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { backendRestartCount } from '../../boot/storeFactory';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../../link/testing/fakeConnection';
import { APP_RESTART_GUARD_MS, PC_ACTION_GUARD_MS, RestartOptions } from './restartOptions';

let connection: FakeWebSocketService;
let dialog: RestartOptions;
let closes: number;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  connection = installFakeConnection();
  backendRestartCount.set(2);
  closes = 0;
  dialog = new RestartOptions(() => (closes += 1));
});

/** The station refuses a command; the dialog hears of it once the request has settled. */
async function refuse(type: string, error: unknown): Promise<void> {
  connection.receive('error', { event: type, error });
  await vi.advanceTimersByTimeAsync(0);
}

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
  it('is logged, says so in the dialog and leaves it usable when it cannot be sent', async () => {
    connection.setConnected(false);
    await press(dialog);
    expect(get(dialog[flag])).toBe(false);
    expect(get(dialog.notice)).toBe('Nicht mit dem Backend verbunden');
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

describe.each([
  ['restart_application', 'restartingApp', (d: RestartOptions) => d.restartApplication()],
  ['restart_pc', 'restartingPc', (d: RestartOptions) => d.restartPc()],
  ['shutdown_pc', 'shuttingDown', (d: RestartOptions) => d.shutDown()]
] as const)('%s refused by the station', (type, flag, press) => {
  it.each([
    ['a text', 'Linie läuft noch', 'Das Backend hat abgelehnt: Linie läuft noch'],
    ['a code', 42, 'Das Backend hat abgelehnt: 42']
  ])('with %s: released at once with the station’s text', async (_kind, error, shown) => {
    await press(dialog);
    expect(get(dialog.busy)).toBe(true);
    await refuse(type, error);
    expect([get(dialog[flag]), get(dialog.busy), get(dialog.notice), vi.getTimerCount()]).toEqual([false, false, shown, 0]);

    // A second refusal that nobody waits for changes nothing; a new press starts clean.
    await refuse(type, 'noch einmal');
    expect(get(dialog.notice)).toBe(shown);
    await press(dialog);
    expect([get(dialog[flag]), get(dialog.notice)]).toEqual([true, null]);
    expect(connection.sentTypes()).toEqual([type, type]);
  });
});

describe.each([
  ['restart_pc', 'restartingPc', (d: RestartOptions) => d.restartPc(), 'Der PC wurde nicht neu gestartet. Bitte erneut versuchen.'],
  ['shutdown_pc', 'shuttingDown', (d: RestartOptions) => d.shutDown(), 'Der PC wurde nicht heruntergefahren. Bitte erneut versuchen.']
] as const)('%s accepted', (type, flag, press, note) => {
  it('is released with a note when the station is still there after the guard', async () => {
    await press(dialog);
    connection.receive('config', {});
    await vi.advanceTimersByTimeAsync(PC_ACTION_GUARD_MS - 1);
    expect([get(dialog[flag]), get(dialog.notice)]).toEqual([true, null]);
    await vi.advanceTimersByTimeAsync(1);
    expect([get(dialog[flag]), get(dialog.busy), get(dialog.notice), closes]).toEqual([false, false, note, 0]);
    // The refusal of a command given up on is no longer shown.
    await refuse(type, 'zu spät');
    expect(get(dialog.notice)).toBe(note);
    expect(connection.sentTypes()).toEqual([type]);
  });

  it('closes when the backend comes back with a new start stamp', async () => {
    await press(dialog);
    backendRestartCount.set(3);
    expect([get(dialog[flag]), get(dialog.notice), closes, vi.getTimerCount()]).toEqual([false, null, 1, 0]);
  });
});

describe('shutdown', () => {
  it('asks once before it sends, and an unconfirmed question goes with the dialog', () => {
    dialog.setOpen(true);
    dialog.askShutdown();
    expect([get(dialog.confirmingShutdown), get(dialog.busy)]).toEqual([true, false]);
    dialog.cancelShutdown();
    expect(get(dialog.confirmingShutdown)).toBe(false);
    dialog.askShutdown();
    dialog.setOpen(false);
    expect(get(dialog.confirmingShutdown)).toBe(false);
    expect(connection.sentTypes()).toEqual(['user_interaction_started', 'user_interaction_ended']);
  });

  it('the confirmed shutdown sends and ends the question', async () => {
    dialog.askShutdown();
    await dialog.shutDown();
    expect([get(dialog.confirmingShutdown), get(dialog.shuttingDown)]).toEqual([false, true]);
    expect(connection.sentTypes()).toEqual(['shutdown_pc']);
  });
});

it('a note goes when the dialog closes', async () => {
  dialog.setOpen(true);
  await dialog.restartPc();
  await refuse('restart_pc', 'Nein');
  dialog.setOpen(false);
  expect(get(dialog.notice)).toBeNull();
});

it('one action at a time: a press while another runs sends nothing', async () => {
  await dialog.restartPc();
  await dialog.restartApplication();
  dialog.askShutdown();
  expect([get(dialog.restartingApp), get(dialog.confirmingShutdown)]).toEqual([false, false]);
  expect(connection.sentTypes()).toEqual(['restart_pc']);
});

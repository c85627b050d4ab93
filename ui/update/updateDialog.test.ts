import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeWebSocketService } from '../link/testing/fakeConnection';
import { builtInUiTexts } from '../state/uiTexts';
import type { FakeHostBridge } from './testing/fakeHostBridge';
import { startUpdateTestbed, type UpdateTestbed } from './testing/updateTestbed';
import { CLOSE_AFTER_RUN_MS, MIN_CHECKING_MS, UpdateDialog } from './updateDialog';
import { hasBackendUpdate, hasHostUpdate, isUpdating, updateError, updatePhase } from './updateStore';
import { downloadProgressText, phaseText, updateViewFor } from './updateView';

const offer = { available: true, rid: 3, currentVersion: '43.7.0', version: '43.8.0' };

let testbed: UpdateTestbed;
let connection: FakeWebSocketService;
let host: FakeHostBridge;
let dialog: UpdateDialog;
let closes: number;
/** What the host check answers; a pending promise keeps the host check open. */
let hostAnswer: () => unknown;

const settle = () => vi.advanceTimersByTimeAsync(0);

/** Opens the dialog the way its owner does; `onClose` clears the owner's flag again. */
function open() {
  dialog.setOpen(true);
}

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(Date.UTC(2025, 0, 10, 9, 0, 0));
  hostAnswer = () => null;
  testbed = await startUpdateTestbed(() => hostAnswer());
  ({ connection, host } = testbed);
  closes = 0;
  dialog = new UpdateDialog(() => {
    closes += 1;
    dialog.setOpen(false);
  });
});

afterEach(async () => {
  dialog.destroy();
  await testbed.stop();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('updateViewFor', () => {
  it.each([
    ['idle', true, true, 'checking'],
    ['idle', false, true, 'offer'],
    ['idle', false, false, 'noUpdate'],
    ['error', true, true, 'failure'],
    ['downloading', false, true, 'download'],
    ['checking', false, true, 'busyWithCancel'],
    ['backend', true, true, 'busy'],
    ['restarting', false, false, 'busy'],
    ['done', false, false, 'busy']
  ] as const)('phase %s, checking %s, updates %s: %s', (phase, checking, updates, view) => {
    expect(updateViewFor(phase, checking, updates)).toBe(view);
  });

  it('names each phase, and none while idle', () => {
    expect(phaseText('backend', builtInUiTexts)).toBe('Backend wird aktualisiert...');
    expect(phaseText('restarting', builtInUiTexts)).toBe('Neustart...');
    expect(phaseText('idle', builtInUiTexts)).toBe('');
  });
});

describe('downloadProgressText', () => {
  it.each([
    [199, 200, '100%'],
    [1, 3, '33%'],
    [300, 200, '100%'],
    [0, 200, '0%'],
    [5.5 * 1048576, 0, '5,5 MB heruntergeladen'],
    [5.5 * 1048576, null, '5,5 MB heruntergeladen'],
    [1500 * 1048576, null, '1500,0 MB heruntergeladen'],
    [0, null, 'Download wird vorbereitet...']
  ])('%d of %s bytes: %s', (downloaded, contentLength, text) => {
    expect(downloadProgressText({ downloaded, contentLength }, builtInUiTexts, 'de-DE')).toBe(text);
  });

  it('writes the megabytes in the locale the station chose', () => {
    expect(downloadProgressText({ downloaded: 5.5 * 1048576, contentLength: null }, builtInUiTexts, 'en-US')).toBe('5.5 MB heruntergeladen');
  });
});

describe('UpdateDialog checks', () => {
  it('asks both sides on every opening and shows the checking screen for at least a second', async () => {
    hostAnswer = () => offer;
    open();
    expect(connection.sentTypes()).toEqual(['user_interaction_started', 'check_updates']);
    await vi.advanceTimersByTimeAsync(200);
    connection.receive('check_updates', { has_updates: false });
    expect(host.callsOf('plugin:updater|check')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(MIN_CHECKING_MS - 201);
    expect(get(dialog.view)).toBe('checking');
    await vi.advanceTimersByTimeAsync(1);
    expect(get(dialog.view)).toBe('offer');

    dialog.requestClose();
    open();
    expect(connection.sentTypes().slice(2)).toEqual(['user_interaction_ended', 'user_interaction_started', 'check_updates']);
    expect(get(dialog.view)).toBe('checking');
  });

  it('shows no update when the fresh answers say so, whatever an earlier configuration said', async () => {
    connection.receive('config', { has_updates: true });
    open();
    connection.receive('check_updates', { has_updates: false });
    await vi.advanceTimersByTimeAsync(MIN_CHECKING_MS);
    expect(get(dialog.view)).toBe('noUpdate');
  });

  it('keeps checking for a silent backend, and can still be closed', async () => {
    open();
    await vi.advanceTimersByTimeAsync(10 * MIN_CHECKING_MS);
    expect(get(dialog.view)).toBe('checking');
    dialog.requestClose();
    expect(closes).toBe(1);
  });

  it('counts a check that cannot be sent as answered', async () => {
    connection.setConnected(false);
    open();
    await vi.advanceTimersByTimeAsync(MIN_CHECKING_MS);
    expect(get(dialog.view)).toBe('noUpdate');
  });

  it('drops its delay timer when taken down', () => {
    const timers = vi.getTimerCount();
    open();
    dialog.destroy();
    expect(vi.getTimerCount()).toBe(timers);
  });
});

describe('UpdateDialog run', () => {
  async function openWithOffer() {
    open();
    connection.receive('check_updates', { has_updates: true });
    await vi.advanceTimersByTimeAsync(MIN_CHECKING_MS);
    expect(get(dialog.view)).toBe('offer');
  }

  it('clears the last failure, runs, and closes 1500 ms after a run without failure', async () => {
    hasBackendUpdate.set(false);
    open();
    await vi.advanceTimersByTimeAsync(MIN_CHECKING_MS);
    updateError.set('old failure');
    const run = dialog.updateNow();
    expect(get(updateError)).toBeNull();
    await run;
    expect([get(updatePhase), get(dialog.view)]).toEqual(['done', 'busy']);
    await vi.advanceTimersByTimeAsync(CLOSE_AFTER_RUN_MS - 1);
    expect(closes).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect([closes, get(updatePhase)]).toEqual([1, 'idle']);
  });

  it('does not close a new opening with the timer of the run before', async () => {
    open();
    await dialog.updateNow();
    dialog.requestClose();
    open();
    await vi.advanceTimersByTimeAsync(CLOSE_AFTER_RUN_MS);
    expect(closes).toBe(1);
  });

  it('refuses to close while the backend updates, shows the failure and stays until closed', async () => {
    await openWithOffer();
    const run = dialog.updateNow();
    await settle();
    expect([get(updatePhase), get(isUpdating)]).toEqual(['backend', true]);
    dialog.requestClose();
    expect(closes).toBe(0);

    connection.receive('update', { status: 'error', error: 'disk full' });
    await run;
    expect([get(dialog.view), get(updateError)]).toEqual(['failure', 'disk full']);
    await vi.advanceTimersByTimeAsync(10 * CLOSE_AFTER_RUN_MS);
    expect(closes).toBe(0);
    dialog.requestClose();
    expect([closes, get(updatePhase)]).toEqual([1, 'idle']);
  });

  it('cancels during the terminal check, closes at once and does not close the next opening', async () => {
    hostAnswer = () => offer;
    open();
    await vi.advanceTimersByTimeAsync(MIN_CHECKING_MS);
    expect(get(hasHostUpdate)).toBe(true);
    hostAnswer = () => new Promise(() => {});
    const run = dialog.updateNow();
    await settle();
    expect([get(dialog.view), get(isUpdating)]).toEqual(['busyWithCancel', true]);

    dialog.cancel();
    expect([closes, get(updatePhase)]).toEqual([1, 'idle']);
    open();
    await run;
    await vi.advanceTimersByTimeAsync(CLOSE_AFTER_RUN_MS);
    expect(closes).toBe(1);
    expect(get(dialog.view)).toBe('checking');
  });
});

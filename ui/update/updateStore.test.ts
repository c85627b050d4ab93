import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { installFakeHostBridge, removeFakeHostBridge, type FakeHostBridge } from './testing/fakeHostBridge';
import { captureUpdateLog } from './testing/logCapture';
import {
  checkBackendUpdate,
  checkHostUpdate,
  downloadProgress,
  hasBackendUpdate,
  hasHostUpdate,
  hasUpdates,
  HOST_UPDATE_CHECK_INTERVAL_MS,
  isUpdating,
  lastBackendUpdateCheckedAt,
  lastHostUpdateCheckedAt,
  lastUpdated,
  resetUpdateState,
  updateError,
  updatePhase,
  UpdateStore
} from './updateStore';

const NOW = Date.UTC(2025, 0, 10, 9, 0, 0);
const offer = { available: true, rid: 2, currentVersion: '43.7.0', version: '43.8.0' };

let connection: FakeWebSocketService;
let host: FakeHostBridge;
let store: UpdateStore;
let log: string[];

function hostAnswering(check: () => unknown) {
  host.handle('plugin:app|version', () => '43.7.0');
  host.handle('updater_env_info', () => 'APPIMAGE=NOT SET');
  host.handle('plugin:updater|check', check);
}

const hostChecks = () => host.callsOf('plugin:updater|check').length;
const storeLines = () => log.filter((line) => line.includes('[update-store]'));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  log = captureUpdateLog();
  connection = installFakeConnection();
  host = installFakeHostBridge();
  hostAnswering(() => offer);
  store = new UpdateStore();
});

afterEach(() => {
  store.cleanup();
  removeFakeHostBridge();
  resetFakeConnection();
  resetUpdateState();
  lastBackendUpdateCheckedAt.set(null);
  lastHostUpdateCheckedAt.set(null);
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('UpdateStore messages', () => {
  beforeEach(async () => {
    store.init();
    await vi.advanceTimersByTimeAsync(0);
    hasHostUpdate.set(false);
  });

  it.each([
    [{ has_updates: true, model_updated_at: '2024-05-01T10:00:00Z' }, true, '2024-05-01T10:00:00Z'],
    [{ has_updates: false, model_updated_at: 1714557600 }, false, 1714557600],
    [{}, false, null],
    [{ has_updates: 'yes', model_updated_at: { at: 1 } }, false, null],
    [null, false, null]
  ])('config %j: hasBackendUpdate %s, lastUpdated %j', (config, expected, stamp) => {
    hasBackendUpdate.set(!expected);
    lastUpdated.set('old');
    connection.receive('config', config);
    expect([get(hasBackendUpdate), get(hasUpdates), get(lastUpdated)]).toEqual([expected, expected, stamp]);
  });

  it('takes the check_updates answer and notes when it came', () => {
    vi.setSystemTime(NOW + 5000);
    connection.receive('check_updates', { has_updates: true });
    expect([get(hasBackendUpdate), get(lastBackendUpdateCheckedAt)]).toEqual([true, NOW + 5000]);
    connection.receive('check_updates', { has_updates: false });
    expect(get(hasBackendUpdate)).toBe(false);
  });

  it('derives hasUpdates from either flag', () => {
    expect(get(hasUpdates)).toBe(false);
    hasHostUpdate.set(true);
    expect(get(hasUpdates)).toBe(true);
  });
});

describe('checkHostUpdate', () => {
  it('checks at start and then every hour, until cleanup', async () => {
    store.init();
    await vi.advanceTimersByTimeAsync(0);
    expect(hostChecks()).toBe(1);
    expect([get(hasHostUpdate), get(lastHostUpdateCheckedAt)]).toEqual([true, NOW]);
    expect(storeLines()).toEqual([
      'log: [update-store] onInit: scheduling initial Host update check',
      'log: [update-store] checkHostUpdate(): start',
      'log: [update-store] checkHostUpdate(): result — available=true (v43.8.0)'
    ]);

    log.length = 0;
    hostAnswering(() => null);
    await vi.advanceTimersByTimeAsync(HOST_UPDATE_CHECK_INTERVAL_MS - 1);
    expect(hostChecks()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(hostChecks()).toBe(2);
    expect(get(hasHostUpdate)).toBe(false);
    expect(get(lastHostUpdateCheckedAt)).toBe(NOW + HOST_UPDATE_CHECK_INTERVAL_MS);
    expect(storeLines()).toEqual([
      'log: [update-store] interval: running periodic Host update check',
      'log: [update-store] checkHostUpdate(): start',
      'log: [update-store] checkHostUpdate(): result — available=false'
    ]);

    store.cleanup();
    await vi.advanceTimersByTimeAsync(3 * HOST_UPDATE_CHECK_INTERVAL_MS);
    expect(hostChecks()).toBe(2);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ['the host fails', () => hostAnswering(() => Promise.reject(new Error('manifest unreachable'))), 'manifest unreachable'],
    ['there is no host', () => removeFakeHostBridge(), null]
  ])('when %s: logs the error, keeps the flag, notes the time', async (_name, arrange, message) => {
    arrange();
    hasHostUpdate.set(true);
    await checkHostUpdate();
    expect([get(hasHostUpdate), get(lastHostUpdateCheckedAt)]).toEqual([true, NOW]);
    const [failure] = log.filter((line) => line.startsWith('error: [update-store] checkHostUpdate(): error —'));
    expect(failure).toBeDefined();
    if (message) expect(failure).toBe(`error: [update-store] checkHostUpdate(): error — ${message}`);
  });
});

describe('checkBackendUpdate', () => {
  beforeEach(async () => {
    store.init();
    await vi.advanceTimersByTimeAsync(0);
    log.length = 0;
  });

  it('sends check_updates and is done once sent; the later answer sets the flag', async () => {
    await checkBackendUpdate();
    expect(connection.sentTypes()).toEqual(['check_updates']);
    expect(storeLines()).toEqual([
      'log: [update-store] checkBackendUpdate(): sending check_updates over WebSocket',
      'log: [update-store] checkBackendUpdate(): sent successfully'
    ]);
    expect(get(lastBackendUpdateCheckedAt)).toBeNull();
    vi.setSystemTime(NOW + 300);
    connection.receive('check_updates', { has_updates: true });
    expect([get(hasBackendUpdate), get(lastBackendUpdateCheckedAt)]).toEqual([true, NOW + 300]);
  });

  it('leaves nothing waiting behind against a silent backend', async () => {
    for (let i = 0; i < 3; i++) await checkBackendUpdate();
    const logLines = storeLines().length;
    connection.receive('check_updates', { has_updates: true });
    connection.receive('error', { event: 'check_updates', error: 'late' });
    expect(storeLines().length - logLines).toBe(1);
  });

  it('counts a check that cannot be sent as answered at once', async () => {
    connection.setConnected(false);
    hasBackendUpdate.set(true);
    await checkBackendUpdate();
    expect([get(hasBackendUpdate), get(lastBackendUpdateCheckedAt)]).toEqual([true, NOW]);
    expect(storeLines()).toEqual([
      'log: [update-store] checkBackendUpdate(): sending check_updates over WebSocket',
      'error: [update-store] checkBackendUpdate(): failed to send — WebSocket not connected'
    ]);
  });

  it('counts a check the backend refuses as answered', async () => {
    await checkBackendUpdate();
    connection.receive('error', { event: 'check_updates', error: 'updater offline' });
    expect(get(lastBackendUpdateCheckedAt)).toBe(NOW);
    expect(storeLines()).toEqual([
      'log: [update-store] checkBackendUpdate(): sending check_updates over WebSocket',
      'log: [update-store] checkBackendUpdate(): sent successfully',
      'error: [update-store] checkBackendUpdate(): backend error — updater offline'
    ]);
  });
});

describe('UpdateStore cleanup', () => {
  it('puts the stores back and keeps both check times', async () => {
    store.init();
    await vi.advanceTimersByTimeAsync(0);
    connection.receive('config', { has_updates: true, model_updated_at: 'm1' });
    connection.receive('check_updates', { has_updates: true });
    updatePhase.set('error');
    updateError.set('Backend update failed');
    downloadProgress.set({ downloaded: 5, contentLength: 10 });

    store.cleanup();
    expect({
      backend: get(hasBackendUpdate),
      host: get(hasHostUpdate),
      lastUpdated: get(lastUpdated),
      phase: get(updatePhase),
      error: get(updateError),
      progress: get(downloadProgress),
      checked: [get(lastBackendUpdateCheckedAt), get(lastHostUpdateCheckedAt)]
    }).toEqual({
      backend: false,
      host: false,
      lastUpdated: null,
      phase: 'idle',
      error: null,
      progress: { downloaded: 0, contentLength: null },
      checked: [NOW, NOW]
    });
    connection.receive('config', { has_updates: true });
    expect(get(hasBackendUpdate)).toBe(false);
  });

  it('leaves the state of a running update to that run', async () => {
    store.init();
    await vi.advanceTimersByTimeAsync(0);
    isUpdating.set(true);
    updatePhase.set('backend');
    store.cleanup();
    expect([get(isUpdating), get(updatePhase)]).toEqual([true, 'backend']);
  });
});

import { get } from 'svelte/store';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { backendRestartCount, StoreFactory } from '../boot/storeFactory';
import { STORE_SERVICES } from '../boot/storeServices';
import { installFakeConnection, resetFakeConnection } from '../link/testing/fakeConnection';
import { installFakeHostBridge, removeFakeHostBridge, type FakeChannelSender } from './testing/fakeHostBridge';
import { captureUpdateLog } from './testing/logCapture';
import { cancelUpdate, hasBackendUpdate, hasHostUpdate, isUpdating, performUpdate, updatePhase } from './updateStore';

const offer = { available: true, rid: 3, currentVersion: '43.7.0', version: '43.8.0' };

let factory: StoreFactory;

beforeEach(() => {
  vi.useFakeTimers();
  captureUpdateLog();
});

afterEach(async () => {
  cancelUpdate();
  await vi.advanceTimersByTimeAsync(0);
  factory.cleanup();
  removeFakeHostBridge();
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

it('keeps the run going, and its state, when the updated backend restarts and every store is reset', async () => {
  const connection = installFakeConnection();
  const host = installFakeHostBridge();
  let channel: FakeChannelSender | null = null;
  host.handle('plugin:app|version', () => '43.7.0');
  host.handle('updater_env_info', () => 'APPIMAGE=/opt/quorin.AppImage');
  host.handle('plugin:updater|check', () => offer);
  host.handle('plugin:updater|download_and_install', (args) => {
    channel = host.channel(args.onEvent);
    return new Promise(() => {});
  });

  factory = new StoreFactory(STORE_SERVICES);
  factory.init();
  connection.receive('config', { server_started_at: 'boot-1', has_updates: true, model_updated_at: 'model-1' });
  await vi.advanceTimersByTimeAsync(0);
  expect([get(hasBackendUpdate), get(hasHostUpdate)]).toEqual([true, true]);

  const seen: Array<[string, boolean]> = [];
  const stop = updatePhase.subscribe((phase) => seen.push([phase, get(isUpdating)]));
  void performUpdate();
  await vi.advanceTimersByTimeAsync(0);
  connection.setConnected(false);
  connection.setConnected(true);
  connection.receive('config', { server_started_at: 'boot-2', has_updates: false, model_updated_at: 'model-2' });
  await vi.advanceTimersByTimeAsync(0);
  channel!.send({ event: 'Started', data: { contentLength: 10 } });
  stop();

  expect(seen).toEqual([
    ['idle', false],
    ['backend', true],
    ['checking', true],
    ['downloading', true]
  ]);
  expect([get(isUpdating), get(backendRestartCount)]).toEqual([true, 1]);
});

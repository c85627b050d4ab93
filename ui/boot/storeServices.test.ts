import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection } from '../link/testing/fakeConnection';
import { isConfigLoaded } from '../state/configStore';
import { backendRestartCount, StoreFactory } from './storeFactory';
import { STORE_SERVICES } from './storeServices';

beforeEach(() => {
  for (const level of ['log', 'info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  resetFakeConnection();
  vi.restoreAllMocks();
});

describe('STORE_SERVICES', () => {
  it('holds the sixteen services in their start order', () => {
    expect(STORE_SERVICES.map((service) => service.name)).toEqual([
      'InferenceStore',
      'ConfigStore',
      'LockStore',
      'RecordingStateStore',
      'OnlineStore',
      'UpdateStore',
      'ErrorPageStore',
      'OutputHandlerStore',
      'PopupStore',
      'InfoTextStore',
      'LastImageTimeStore',
      'ScreenLockStore',
      'EndlessStateStore',
      'ConveyorStateStore',
      'ProductTypeChangeStore',
      'PieChartStore'
    ]);
  });

  it('all start, survive a backend restart reset and stop again', async () => {
    vi.useFakeTimers();
    const fake = installFakeConnection();
    const factory = new StoreFactory(STORE_SERVICES);
    factory.init();
    expect(factory.stores.every((service) => service.isInitialized)).toBe(true);

    fake.receive('config', { server_started_at: 'a', image_port: 8081, is_online: true });
    fake.receive('config', { server_started_at: 'b', image_port: 8081, is_online: true });
    await Promise.resolve();
    expect(get(backendRestartCount)).toBe(1);
    expect(get(isConfigLoaded)).toBe(false);
    expect(factory.stores.every((service) => service.isInitialized)).toBe(true);

    factory.cleanup();
    expect(factory.stores).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
    vi.useRealTimers();
  });
});

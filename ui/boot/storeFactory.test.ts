import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { ConfigStore, configReceivedCount, isConfigLoaded, productTypes, uiLocale } from '../state/configStore';
import { isChangingProductType, ProductTypeChangeStore } from '../state/productTypeChangeStore';
import { StoreService } from '../state/StoreService';
import { builtInUiTexts, uiTexts } from '../state/uiTexts';
import { backendRestartCount, StoreFactory } from './storeFactory';

/** Records the life of every probe in one shared log. */
const life: string[] = [];

class ProbeA extends StoreService {
  protected onInit(): void {
    life.push('A init');
  }
  protected onCleanup(): void {
    life.push('A cleanup');
  }
}

class ProbeB extends StoreService {
  protected onInit(): void {
    life.push('B init');
  }
  protected onCleanup(): void {
    life.push('B cleanup');
  }
}

class Failing extends StoreService {
  protected onInit(): void {
    throw new Error('cannot subscribe');
  }
}

let fake: FakeWebSocketService;
let factory: StoreFactory;

const config = (stamp?: unknown, extra: Record<string, unknown> = {}) =>
  fake.receive('config', stamp === undefined ? { product_types: ['A'], ...extra } : { product_types: ['A'], server_started_at: stamp, ...extra });

/** Lets the deferred reset run, as it would before the next message arrives. */
const nextMessage = () => Promise.resolve();

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  life.length = 0;
  fake = installFakeConnection();
  factory = new StoreFactory([ConfigStore, ProductTypeChangeStore]);
  factory.init();
});

afterEach(() => {
  factory.cleanup();
  resetFakeConnection();
  // These survive a cleanup by design; later tests start from the built-in state.
  uiTexts.set({ ...builtInUiTexts });
  uiLocale.set('de-DE');
  configReceivedCount.set(0);
  vi.restoreAllMocks();
});

describe('StoreFactory, restart detection', () => {
  it('only records the first stamp; the same stamp again resets nothing', async () => {
    config('t1');
    await nextMessage();
    config('t1');
    await nextMessage();
    expect(get(backendRestartCount)).toBe(0);
    expect(get(isConfigLoaded)).toBe(true);
    expect(factory.lastServerStartedAt).toBe('t1');
  });

  it('on a new stamp counts a restart and resets after the message, clearing what it just set', async () => {
    config('t1');
    fake.receive('product_type', { message: 'Umrüsten' });
    config('t2', { ui_locale: 'en-US', ui_texts: { Close: 'Zu' } });
    expect(get(backendRestartCount)).toBe(1);
    expect(get(isConfigLoaded)).toBe(true);

    await nextMessage();
    expect(get(isConfigLoaded)).toBe(false);
    expect(get(productTypes)).toEqual([]);
    expect(get(isChangingProductType)).toBe(false);
    expect([get(uiLocale), get(uiTexts).Close, get(configReceivedCount)]).toEqual(['en-US', 'Zu', 2]);

    config('t2');
    await nextMessage();
    expect(get(isConfigLoaded)).toBe(true);
    expect(get(backendRestartCount)).toBe(1);
  });

  it('after a first reset its own check runs first, and the reset still comes after the services', async () => {
    config('t1');
    config('t2');
    await nextMessage();
    config('t3');
    await nextMessage();
    expect(get(backendRestartCount)).toBe(2);
    expect(get(isConfigLoaded)).toBe(false);
    config('t3');
    expect(get(isConfigLoaded)).toBe(true);
  });

  it.each([
    ['without the field', undefined],
    ['with a null stamp', null],
    ['with a structured stamp', { at: 1 }]
  ])('a config %s changes nothing and keeps the older stamp', async (_label, stamp) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    config('t1');
    config(stamp);
    config(stamp);
    await nextMessage();
    expect(get(backendRestartCount)).toBe(0);
    expect(factory.lastServerStartedAt).toBe('t1');
    expect(get(isConfigLoaded)).toBe(true);
  });

  it('compares stamps by value, numbers and texts apart', async () => {
    config(1700000000);
    config(1700000000);
    config('1700000000');
    await nextMessage();
    expect(get(backendRestartCount)).toBe(1);
  });
});

describe('StoreFactory, life cycle', () => {
  it('creates and starts the services in order, resets each in order, and is idempotent', async () => {
    const probes = new StoreFactory([ProbeA, ProbeB]);
    probes.init();
    probes.init();
    probes.resetAllStores();
    probes.cleanup();
    probes.cleanup();
    expect(life).toEqual(['A init', 'B init', 'A cleanup', 'A init', 'B cleanup', 'B init', 'A cleanup', 'B cleanup']);
    expect(probes.stores).toEqual([]);
    expect(probes.isInitialized).toBe(false);
  });

  it('cleanup forgets the stamp and the count, stops the services and its own check', async () => {
    config('t1');
    config('t2');
    await nextMessage();
    factory.cleanup();
    expect([get(backendRestartCount), factory.lastServerStartedAt, get(isConfigLoaded)]).toEqual([0, null, false]);
    config('t3');
    await nextMessage();
    expect([get(backendRestartCount), get(isConfigLoaded)]).toEqual([0, false]);

    factory.init();
    config('t4');
    config('t4');
    expect([get(backendRestartCount), factory.lastServerStartedAt]).toEqual([0, 't4']);
  });

  it('a reset pending when the factory is cleaned up does not start the services again', async () => {
    config('t1');
    config('t2');
    factory.cleanup();
    await nextMessage();
    config('t2');
    expect(get(isConfigLoaded)).toBe(false);
  });

  it('stays uninitialised when a service cannot start; the services after it never start', () => {
    const broken = new StoreFactory([ProbeA, Failing, ProbeB]);
    expect(() => broken.init()).toThrow('cannot subscribe');
    expect(broken.isInitialized).toBe(false);
    expect(life).toEqual(['A init']);
  });

  it('fails without a connection', () => {
    resetFakeConnection();
    const unconnected = new StoreFactory([ConfigStore]);
    expect(() => unconnected.init()).toThrow('WebSocketFactory not initialized. Call create() first.');
    expect(unconnected.isInitialized).toBe(false);
  });
});

import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeWebSocketService } from '../link/testing/fakeConnection';

type Modules = typeof import('./configStore') & typeof import('./productTypeChangeStore') & typeof import('../link/testing/fakeConnection');

let fake: FakeWebSocketService;
let services: Array<{ init(): void; cleanup(): void }>;
let currentProductType: Modules['currentProductType'];
let changingProductTypeMessage: Modules['changingProductTypeMessage'];
let isChangingProductType: Modules['isChangingProductType'];
let productTypeChangeReleases: Modules['productTypeChangeReleases'];
let PRODUCT_TYPE_CHANGE_LIMIT_MS: number;
let resetFakeConnection: Modules['resetFakeConnection'];

const state = () => [get(isChangingProductType), get(changingProductTypeMessage)];

// Fresh modules, and so fresh stores, for every test: nothing one test leaves behind reaches the next.
beforeEach(async () => {
  vi.resetModules();
  const connection = await import('../link/testing/fakeConnection');
  const config = await import('./configStore');
  const change = await import('./productTypeChangeStore');
  ({ currentProductType } = config);
  ({ changingProductTypeMessage, isChangingProductType, productTypeChangeReleases, PRODUCT_TYPE_CHANGE_LIMIT_MS } = change);
  ({ resetFakeConnection } = connection);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  fake = connection.installFakeConnection();
  // Initialised in the factory's order: ConfigStore before ProductTypeChangeStore.
  services = [new config.ConfigStore(), new change.ProductTypeChangeStore()];
  services.forEach((s) => s.init());
});

afterEach(() => {
  services.forEach((s) => s.cleanup());
  resetFakeConnection();
  vi.restoreAllMocks();
});

describe('ProductTypeChangeStore', () => {
  it('is busy with the progress text, then done with the new name already in place', () => {
    fake.receive('config', { product_types: ['A', 'B'], current_product_type: 'A' });
    fake.receive('product_type', { message: 'Umrüsten auf B' });
    expect(state()).toEqual([true, 'Umrüsten auf B']);

    const seenWhenDone: unknown[] = [];
    const stop = isChangingProductType.subscribe((busy) => {
      if (!busy) seenWhenDone.push(get(currentProductType));
    });
    fake.receive('product_type', 'B');
    stop();
    expect(state()).toEqual([false, '']);
    expect(seenWhenDone).toEqual(['B']);
  });

  it('sets the message before the busy flag', () => {
    const seen: unknown[] = [];
    const stop = isChangingProductType.subscribe((busy) => busy && seen.push(get(changingProductTypeMessage)));
    fake.receive('product_type', { message: 'Bitte warten' });
    stop();
    expect(seen).toEqual(['Bitte warten']);
  });

  it.each([
    ['a record without message', {}],
    ['a record with a non-text message', { message: 42 }],
    ['no payload', null],
    ['a number', 7]
  ])('marks a change under way with an empty message for %s', (_label, payload) => {
    fake.receive('product_type', { message: 'vorher' });
    fake.receive('product_type', payload);
    expect(state()).toEqual([true, '']);
  });

  it('ends the change on an error answer for product_type only, keeping the current type', () => {
    fake.receive('config', { current_product_type: 'A' });
    fake.receive('product_type', { message: 'Umrüsten' });
    fake.receive('error', { event: 'lock', error: 'x' });
    expect(state()).toEqual([true, 'Umrüsten']);
    fake.receive('error', { event: 'product_type', error: 'failed' });
    expect(state()).toEqual([false, '']);
    expect(get(currentProductType)).toBe('A');
  });

  it('releases a change without word from the backend for a minute, and only then', async () => {
    vi.useFakeTimers();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fake.receive('config', { product_types: ['A', 'B'], current_product_type: 'A' });
    fake.receive('product_type', { message: 'Umrüsten' });
    await vi.advanceTimersByTimeAsync(PRODUCT_TYPE_CHANGE_LIMIT_MS - 1);
    expect([...state(), get(productTypeChangeReleases)]).toEqual([true, 'Umrüsten', 0]);
    await vi.advanceTimersByTimeAsync(1);
    expect([...state(), get(productTypeChangeReleases)]).toEqual([false, '', 1]);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('released; the backend last reported:'), 'A');

    // A change that finishes, fails or is reset in time is not released later.
    for (const end of [() => fake.receive('product_type', 'B'), () => fake.receive('error', { event: 'product_type', error: 'x' }), () => services[1].cleanup()]) {
      fake.receive('product_type', { message: 'Umrüsten' });
      end();
      await vi.advanceTimersByTimeAsync(2 * PRODUCT_TYPE_CHANGE_LIMIT_MS);
    }
    expect(get(productTypeChangeReleases)).toBe(1);
    vi.useRealTimers();
  });

  it('counts the minute from the last progress report, not the first', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    fake.receive('product_type', { message: 'Umrüsten' });
    await vi.advanceTimersByTimeAsync(50_000);
    fake.receive('product_type', { message: 'Umrüsten, fast fertig' });
    await vi.advanceTimersByTimeAsync(11_000);
    expect([...state(), get(productTypeChangeReleases)], 'at 61 s').toEqual([true, 'Umrüsten, fast fertig', 0]);
    await vi.advanceTimersByTimeAsync(49_000);
    expect([...state(), get(productTypeChangeReleases)], 'at 110 s').toEqual([false, '', 1]);
    vi.useRealTimers();
  });

  it('is idle again after cleanup and no longer listens', () => {
    const [, changeStore] = services;
    fake.receive('product_type', { message: 'Umrüsten' });
    changeStore.cleanup();
    expect(state()).toEqual([false, '']);
    fake.receive('product_type', { message: 'später' });
    expect(state()).toEqual([false, '']);
  });
});

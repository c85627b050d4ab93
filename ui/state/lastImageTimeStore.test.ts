import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { uiLocale } from './configStore';
import { LastImageTimeStore, lastUpdated } from './lastImageTimeStore';
import { DEFAULT_UI_LOCALE } from './uiTexts';

process.env.TZ = 'Europe/Berlin';

let ws: FakeWebSocketService;
let store: LastImageTimeStore;

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2025-03-05T14:07:09.042Z') });
  ws = installFakeConnection();
  store = new LastImageTimeStore();
  store.init();
});

afterEach(() => {
  store.cleanup();
  resetFakeConnection();
  uiLocale.set(DEFAULT_UI_LOCALE);
  vi.useRealTimers();
});

describe('LastImageTimeStore', () => {
  it('stamps every batch, whatever it carries, in the current locale', () => {
    expect(get(lastUpdated)).toBeNull();
    ws.receive('image_datas', []);
    expect(get(lastUpdated)).toBe('05.03.2025, 15:07:09');

    vi.advanceTimersByTime(61_000);
    uiLocale.set('en-GB');
    ws.receive('image_datas', null);
    expect(get(lastUpdated)).toBe('05/03/2025, 15:08:10');
  });

  it('forgets the time on cleanup and stops listening', () => {
    ws.receive('image_datas', []);
    store.cleanup();
    expect(get(lastUpdated)).toBeNull();
    ws.receive('image_datas', []);
    expect(get(lastUpdated)).toBeNull();
  });
});

import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { uiLocale } from './configStore';
import { isOnline, offlineSince, OnlineStore } from './onlineStore';

process.env.TZ = 'Europe/Berlin';

describe('OnlineStore', () => {
  let connection: FakeWebSocketService;
  let service: OnlineStore;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2025-12-15T06:35:12Z'));
    connection = installFakeConnection();
    service = new OnlineStore();
    service.init();
  });

  afterEach(() => {
    service.cleanup();
    resetFakeConnection();
    uiLocale.set('de-DE');
    vi.useRealTimers();
  });

  it.each<[string, Array<[string, unknown]>, boolean, string | null]>([
    ['offline report', [['is_online', false]], false, '15.12.2025, 07:35:12'],
    ['offline configuration', [['config', { is_online: false }]], false, '15.12.2025, 07:35:12'],
    ['offline, then online', [['is_online', false], ['is_online', true]], true, null],
    ['offline, then a configuration without the field', [['is_online', false], ['config', {}]], true, null],
    ['a report that is not a boolean', [['is_online', 'offline']], true, null]
  ])('%s', (_name, messages, online, since) => {
    for (const [type, payload] of messages) connection.receive(type, payload);
    expect(get(isOnline)).toBe(online);
    expect(get(offlineSince)).toBe(since);
  });

  it('keeps the first offline moment across repeated offline reports', async () => {
    connection.receive('is_online', false);
    await vi.advanceTimersByTimeAsync(60_000);
    connection.receive('is_online', false);
    connection.receive('config', { is_online: false });
    expect(get(offlineSince)).toBe('15.12.2025, 07:35:12');
  });

  it('formats the moment in the locale of that moment', () => {
    uiLocale.set('en-US');
    connection.receive('is_online', false);
    expect(get(offlineSince)).toBe('12/15/2025, 07:35:12');
  });

  it('starts over after cleanup: a station still offline gets the moment of the next report', async () => {
    connection.receive('is_online', false);
    service.cleanup();
    expect([get(isOnline), get(offlineSince)]).toEqual([true, null]);
    connection.receive('is_online', false);
    expect(get(isOnline)).toBe(true);

    service.init();
    await vi.advanceTimersByTimeAsync(90_000);
    connection.receive('is_online', false);
    expect(get(offlineSince)).toBe('15.12.2025, 07:36:42');
  });
});

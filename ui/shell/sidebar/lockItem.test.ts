import { get } from 'svelte/store';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../../link/testing/fakeConnection';
import { LockStore } from '../../state/lockStore';
import { sidebarOpen } from '../../state/outputHandlerStore';
import { ScreenLockStore } from '../../state/screenLockStore';
import { pressLockItem } from './lockItem';

let connection: FakeWebSocketService;
let services: Array<LockStore | ScreenLockStore>;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  connection = installFakeConnection();
  services = [new LockStore(), new ScreenLockStore()];
  services.forEach((service) => service.init());
  sidebarOpen.set(true);
});

afterEach(() => {
  services.forEach((service) => service.cleanup());
  sidebarOpen.set(false);
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

it.each([
  ['locked from outside', { is_locked: false, password_required: true, screen_locked: true }, true, [], false],
  ['locked', { is_locked: true, password_required: true }, true, [], true],
  ['unlocked', { is_locked: false, password_required: true }, true, ['lock'], false],
  ['unlocked, without a connection', { is_locked: false, password_required: true }, false, [], false]
])('%s', async (_case, config, connected, sent, dialogOpened) => {
  connection.receive('config', config);
  connection.setConnected(connected);
  const openUnlockDialog = vi.fn();
  await pressLockItem(openUnlockDialog);
  expect(connection.sentTypes()).toEqual(sent);
  expect(openUnlockDialog).toHaveBeenCalledTimes(dialogOpened ? 1 : 0);
  expect(get(sidebarOpen)).toBe(sent.length === 0);
});

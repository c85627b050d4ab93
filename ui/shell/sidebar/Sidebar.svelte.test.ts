import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../../link/testing/fakeConnection';
import { ConfigStore } from '../../state/configStore';
import { LockStore } from '../../state/lockStore';
import { OutputHandlerStore, sidebarOpen } from '../../state/outputHandlerStore';
import { ScreenLockStore } from '../../state/screenLockStore';
import { UpdateStore, resetUpdateState } from '../../update/updateStore';
import { installFakeHostBridge, removeFakeHostBridge } from '../../update/testing/fakeHostBridge';
import { captureUpdateLog } from '../../update/testing/logCapture';
import Sidebar from './Sidebar.svelte';

let connection: FakeWebSocketService;
let services: Array<{ init(): void; cleanup(): void }>;

function openWith(config: Record<string, unknown>) {
  connection.receive('config', config);
  sidebarOpen.set(true);
  render(Sidebar);
  flushSync();
}

// jsdom has no Web Animations; the panel's slide finishes at once here (Chromium runs the real one).
Element.prototype.animate = function animate() {
  const animation = { onfinish: null as (() => void) | null, playState: 'finished', effect: null, cancel() {} };
  queueMicrotask(() => animation.onfinish?.());
  return animation as unknown as Animation;
};

const item = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

beforeEach(async () => {
  vi.useFakeTimers();
  captureUpdateLog();
  connection = installFakeConnection();
  const host = installFakeHostBridge();
  host.handle('plugin:updater|check', () => null);
  services = [new ConfigStore(), new LockStore(), new UpdateStore(), new OutputHandlerStore(), new ScreenLockStore()];
  services.forEach((service) => service.init());
  await vi.advanceTimersByTimeAsync(0);
});

afterEach(() => {
  services.forEach((service) => service.cleanup());
  resetUpdateState();
  sidebarOpen.set(false);
  removeFakeHostBridge();
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('Sidebar', () => {
  it('moves the output switch only when the backend answers', async () => {
    openWith({ is_output_handler_enabled: true });
    const outputs = screen.getByRole('switch');
    expect([outputs.getAttribute('aria-checked'), outputs.textContent?.trim()]).toEqual(['true', 'Ausgänge deaktivieren']);

    await fireEvent.click(outputs);
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.sent.filter(([type]) => type === 'toggle_output_handler')).toEqual([['toggle_output_handler', null]]);
    expect(screen.getByRole('switch').getAttribute('aria-checked')).toBe('true');
    expect(get(sidebarOpen)).toBe(true);

    connection.receive('toggle_output_handler', { is_output_handler_enabled: false });
    flushSync();
    expect([screen.getByRole('switch').getAttribute('aria-checked'), screen.getByRole('switch').textContent?.trim()]).toEqual([
      'false',
      'Ausgänge aktivieren'
    ]);
  });

  it.each([
    ['locked', { is_locked: true, password_required: true }, 'Entsperren', false, null],
    ['locked from outside', { is_locked: false, password_required: true, screen_locked: true }, 'Entsperren', true, 'Die Benutzeroberfläche wird von einer externen Instanz gesteuert']
  ])('greys the actions out while %s', (_case, config, lockLabel, lockDisabled, subtext) => {
    openWith(config);
    expect(item(/Neues Update installieren/).disabled).toBe(true);
    expect((screen.getByRole('switch') as HTMLButtonElement).disabled).toBe(true);
    expect(item(/Neustart-Optionen/).disabled).toBe(true);
    const lockItem = item(new RegExp(lockLabel));
    expect(lockItem.disabled).toBe(lockDisabled);
    expect(lockItem.querySelector('img')?.getAttribute('src')).toBe('/icons/lock-open-outline-black.svg');
    if (subtext) expect(lockItem.textContent).toContain(subtext);
  });

  it('offers the lock only while a password is required, and shows the version with a "v"', () => {
    openWith({ is_locked: false, password_required: false, framework_version: '3.2.0' });
    expect(screen.queryByRole('button', { name: /Sperren|Entsperren/ })).toBeNull();
    expect(screen.getByText('v3.2.0')).toBeTruthy();
  });

  it('carries the red dot while an update is known, with the last update under the label', () => {
    openWith({ has_updates: true, model_updated_at: 'gestern' });
    const update = item(/Neues Update installieren/);
    expect(update.querySelector('img[alt="badge"]')?.getAttribute('src')).toBe('/icons/ellipse-red.svg');
    expect(update.textContent).toContain('Zuletzt aktualisiert: gestern');
    connection.receive('config', { has_updates: false });
    flushSync();
    expect(update.querySelector('img[alt="badge"]')).toBeNull();
  });

  it('closes on a press outside the panel before that element sees it, not on one inside', async () => {
    openWith({});
    await fireEvent.pointerDown(item(/Neustart-Optionen/));
    expect(get(sidebarOpen)).toBe(true);

    const outside = document.createElement('button');
    document.body.append(outside);
    let openWhenPressed: boolean | null = null;
    outside.addEventListener('pointerdown', () => (openWhenPressed = get(sidebarOpen)));
    await fireEvent.pointerDown(outside);
    expect([openWhenPressed, get(sidebarOpen)]).toEqual([false, false]);
    outside.remove();
  });

  it('opens the restart options and closes itself', async () => {
    openWith({});
    await fireEvent.click(item(/Neustart-Optionen/));
    flushSync();
    expect(get(sidebarOpen)).toBe(false);
    expect(screen.getByRole('dialog', { name: 'Welche Aktion wollen Sie durchführen?' })).toBeTruthy();
  });
});

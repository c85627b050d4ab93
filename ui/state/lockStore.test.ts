import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeWebSocketService } from '../link/testing/fakeConnection';
import type { UnlockResult } from './lockStore';

type Lock = typeof import('./lockStore');
type Texts = typeof import('./uiTexts');

let ws: FakeWebSocketService;
let services: Array<{ init(): void; cleanup(): void }>;
let effectiveLocked: Lock['effectiveLocked'];
let isLocked: Lock['isLocked'];
let isUnlocking: Lock['isUnlocking'];
let passwordRequired: Lock['passwordRequired'];
let unlockError: Lock['unlockError'];
let lock: Lock['lock'];
let unlock: Lock['unlock'];
let lockErrorText: Lock['lockErrorText'];
let uiTexts: Texts['uiTexts'];
let resetFakeConnection: () => void;

// Fresh modules, and so fresh stores, for every test: each starts from the state a terminal starts in,
// whatever the test before it left behind.
beforeEach(async () => {
  vi.resetModules();
  const connection = await import('../link/testing/fakeConnection');
  const lockModule = await import('./lockStore');
  const { ScreenLockStore } = await import('./screenLockStore');
  ({ effectiveLocked, isLocked, isUnlocking, passwordRequired, unlockError, lock, unlock, lockErrorText } = lockModule);
  ({ uiTexts } = await import('./uiTexts'));
  ({ resetFakeConnection } = connection);
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  ws = connection.installFakeConnection();
  services = [new lockModule.LockStore(), new ScreenLockStore()];
  services.forEach((s) => s.init());
});

afterEach(() => {
  services.forEach((s) => s.cleanup());
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('effectiveLocked', () => {
  it('is off at start: locked, but no password required', () => {
    expect([get(isLocked), get(passwordRequired), get(effectiveLocked)]).toEqual([true, false, false]);
  });

  it.each([
    ['locked without password', [['config', { is_locked: true, password_required: false }]], false],
    ['locked with password', [['config', { is_locked: true, password_required: true }]], true],
    ['locked with password, then unlocked', [['config', { is_locked: true, password_required: true }], ['unlock', null]], false],
    ['unlocked, then locked again', [['config', { is_locked: false, password_required: true }], ['lock', null]], true],
    ['lock fields absent', [['config', {}]], false],
    ['a configuration that is no record changes nothing', [['config', { is_locked: true, password_required: true }], ['config', null], ['config', 'frei']], true],
    ['screen locked from outside while unlocked', [['config', { is_locked: false }], ['screen_locked', { locked: true }]], true],
    ['screen lock released', [['screen_locked', { locked: true }], ['screen_locked', { locked: false }]], false],
    ['screen locked in the configuration', [['config', { screen_locked: true }]], true],
    ['screen lock absent from a later configuration', [['screen_locked', { locked: true }], ['config', {}]], false]
  ])('%s', (_case, messages, expected) => {
    for (const [type, payload] of messages as Array<[string, unknown]>) ws.receive(type, payload);
    expect(get(effectiveLocked)).toBe(expected);
  });
});

describe('unlock', () => {
  const pending = (password = 'geheim'): Promise<UnlockResult> => {
    const result = unlock(password);
    expect([get(isUnlocking), get(unlockError)]).toEqual([true, null]);
    return result;
  };

  it('succeeds on the unlock answer', async () => {
    ws.receive('config', { is_locked: true, password_required: true });
    const result = pending();
    ws.receive('unlock', null);
    expect(await result).toEqual({ success: true });
    expect([get(isLocked), get(isUnlocking), get(unlockError), get(effectiveLocked)]).toEqual([false, false, null, false]);
  });

  it.each([
    ['UNLOCK_PASSWORD_INCORRECT', 'Passwort ist falsch'],
    ['UNLOCK_NOT_LOCKER', 'Nur der Client, der gesperrt hat, kann entsperren'],
    ['UNLOCK_PASSWORD_REQUIRED', 'Passwort erforderlich'],
    ['UNLOCK_PASSWORD_VALIDATION_ERROR', 'Passwortvalidierung fehlgeschlagen'],
    ['NO_SUCH_CODE', 'NO_SUCH_CODE'],
    ['constructor', 'constructor'],
    ['', 'Unbekannter Fehler']
  ])('fails on the error code %j with %j', async (code, text) => {
    const result = pending();
    ws.receive('error', { event: 'unlock', error: code });
    expect(await result).toEqual({ success: false, error: text });
    expect([get(isUnlocking), get(unlockError), get(isLocked)]).toEqual([false, text, true]);
  });

  it('fails after 3000 ms without an answer', async () => {
    const result = pending();
    await vi.advanceTimersByTimeAsync(2999);
    expect(get(isUnlocking)).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toEqual({ success: false, error: 'Entsperren fehlgeschlagen', timedOut: true });
    expect([get(isUnlocking), get(unlockError)]).toEqual([false, 'Entsperren fehlgeschlagen']);
  });

  it('fails at once while disconnected, in the operator\'s words with the detail in the log, and a new attempt clears the error', async () => {
    ws.setConnected(false);
    expect(await unlock('geheim')).toEqual({ success: false, error: 'Nicht mit dem Backend verbunden' });
    expect([get(isUnlocking), get(unlockError)]).toEqual([false, 'Nicht mit dem Backend verbunden']);
    expect(console.error).toHaveBeenCalledWith('Failed to send unlock:', expect.objectContaining({ message: 'WebSocket not connected' }));
    expect(JSON.stringify(vi.mocked(console.error).mock.calls)).not.toContain('geheim');
    expect(ws.sent).toEqual([]);

    ws.setConnected(true);
    const result = pending();
    ws.receive('unlock', null);
    expect(await result).toEqual({ success: true });
  });

  it.each([
    ['', null],
    ['geheim', 'geheim']
  ])('sends the password %j as %j with the request, never into the log', async (password, payload) => {
    const result = unlock(password);
    ws.receive('unlock', null);
    await result;
    expect(ws.sent).toEqual([['unlock', payload]]);
    expect(JSON.stringify(vi.mocked(console.log).mock.calls)).not.toContain('geheim');
  });

  it('takes the text from the dictionary of the moment the error arrives', async () => {
    const result = pending();
    uiTexts.update((texts) => ({ ...texts, LockPasswordIncorrect: 'Wrong password' }));
    ws.receive('error', { event: 'unlock', error: 'UNLOCK_PASSWORD_INCORRECT' });
    expect(await result).toEqual({ success: false, error: 'Wrong password' });
    expect(lockErrorText('LOCK_ALREADY_LOCKED')).toBe('System ist bereits gesperrt');
  });

  it('shows an error answer that comes without a request', () => {
    ws.receive('error', { event: 'unlock', error: 'UNLOCK_ALREADY_UNLOCKED' });
    expect(get(unlockError)).toBe('System ist bereits entsperrt');
    ws.receive('error', { event: 'lock', error: 'UNLOCK_PASSWORD_INCORRECT' });
    expect(get(unlockError)).toBe('System ist bereits entsperrt');
  });
});

describe('lock', () => {
  it('sends the request and leaves the state to the answer', async () => {
    ws.receive('config', { is_locked: false, password_required: true });
    const done = lock();
    expect(ws.sent).toEqual([['lock', null]]);
    expect(get(isLocked)).toBe(false);
    ws.receive('lock', null);
    await done;
    expect(get(effectiveLocked)).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(console.error).not.toHaveBeenCalled();
  });

  it('returns once sent to a silent backend and logs the time-out 2000 ms later', async () => {
    ws.receive('config', { is_locked: false });
    let returned = false;
    void lock().then(() => (returned = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(returned).toBe(true);
    await vi.advanceTimersByTimeAsync(1999);
    expect(console.error).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(console.error).toHaveBeenCalledWith('Failed to lock: timeout');
    expect(get(isLocked)).toBe(false);
  });

  it('logs a send failure and passes it to the caller', async () => {
    ws.setConnected(false);
    await expect(lock()).rejects.toThrow('WebSocket not connected');
    expect(console.error).toHaveBeenCalledWith('Failed to lock:', expect.objectContaining({ message: 'WebSocket not connected' }));
  });
});

describe('LockStore cleanup', () => {
  it('puts every store back to the state at start, locked again, and stops listening', () => {
    ws.receive('config', { is_locked: false, password_required: true, screen_locked: true });
    ws.receive('error', { event: 'unlock', error: 'X' });
    void unlock('geheim');
    expect([get(isLocked), get(passwordRequired), get(isUnlocking), get(unlockError)]).toEqual([false, true, true, null]);
    services.forEach((s) => s.cleanup());
    expect([get(isLocked), get(passwordRequired), get(isUnlocking), get(unlockError), get(effectiveLocked)]).toEqual([true, false, false, null, false]);
    ws.receive('config', { is_locked: false, password_required: true });
    ws.receive('unlock', null);
    ws.receive('screen_locked', { locked: true });
    expect([get(isLocked), get(passwordRequired), get(effectiveLocked)]).toEqual([true, false, false]);
  });
});

import { derived, get, writable } from 'svelte/store';
import { request, startRequest } from '../link/request';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { isScreenLocked } from './screenLockStore';
import { UNKNOWN_ERROR } from '../link/sendFailure';
import { notSentText } from './operatorErrors';
import { StoreService } from './StoreService';
import { uiTexts } from './uiTexts';

/** The backend reports the terminal as locked; it starts locked until the first "config". */
export const isLocked = writable(true);
export const passwordRequired = writable(false);
export const isUnlocking = writable(false);
export const unlockError = writable<string | null>(null);

/** The one flag that disables operator actions: a lock without password requirement restricts nothing. */
export const effectiveLocked = derived(
  [isLocked, passwordRequired, isScreenLocked],
  ([$locked, $passwordRequired, $screenLocked]) => ($locked && $passwordRequired) || $screenLocked
);

export const UNLOCK_TIMEOUT_MS = 3000;
export const LOCK_TIMEOUT_MS = 2000;

const LOCK_ERROR_KEYS = new Map<string, string>([
  ['UNLOCK_PASSWORD_REQUIRED', 'LockPasswordRequired'],
  ['UNLOCK_PASSWORD_INCORRECT', 'LockPasswordIncorrect'],
  ['UNLOCK_PASSWORD_VALIDATION_ERROR', 'LockPasswordValidationError'],
  ['UNLOCK_ALREADY_UNLOCKED', 'LockAlreadyUnlocked'],
  ['UNLOCK_NOT_LOCKER', 'LockNotLocker'],
  ['LOCK_ALREADY_LOCKED', 'LockAlreadyLocked']
]);

function text(key: string): string {
  return get(uiTexts)[key] ?? key;
}

/**
 * The operator's text for a lock error code, from the current dictionary; other codes show as they are,
 * except the connection's stand-in for an error without text.
 */
export function lockErrorText(code: string): string {
  const key = code === UNKNOWN_ERROR ? 'UnknownError' : LOCK_ERROR_KEYS.get(code);
  return key === undefined ? code : text(key);
}

/** `timedOut`: no answer came in time; the backend may still unlock later. */
export type UnlockResult = { success: true } | { success: false; error: string; timedOut?: true };

function unlockFailed(error: string, timedOut = false): UnlockResult {
  isUnlocking.set(false);
  unlockError.set(error);
  return timedOut ? { success: false, error, timedOut } : { success: false, error };
}


/** Asks the backend to unlock; resolves with the outcome and never rejects. An empty password is sent as none. */
export async function unlock(password: string): Promise<UnlockResult> {
  isUnlocking.set(true);
  unlockError.set(null);
  const outcome = await request('unlock', password || null, UNLOCK_TIMEOUT_MS);
  switch (outcome.kind) {
    case 'answer':
      isUnlocking.set(false);
      return { success: true };
    case 'error':
      return unlockFailed(lockErrorText(outcome.error));
    case 'timeout':
      return unlockFailed(text('LockUnlockFailed'), true);
    case 'sendFailed':
      console.error('Failed to send unlock:', outcome.error);
      return unlockFailed(notSentText(outcome.error, 'LockUnlockFailed'));
  }
}

/**
 * Asks the backend to lock and returns once the request is sent; the "lock" answer itself is applied
 * by LockStore, a missing or refused answer is only logged later. Rejects when it cannot be sent.
 */
export async function lock(): Promise<void> {
  const { sent, outcome } = startRequest('lock', null, LOCK_TIMEOUT_MS);
  void outcome.then((result) => {
    if (result.kind === 'timeout') console.error('Failed to lock: timeout');
    else if (result.kind === 'error') console.error('Failed to lock:', lockErrorText(result.error));
  });
  try {
    await sent;
  } catch (error) {
    console.error('Failed to lock:', error);
    throw error;
  }
}

/** Follows the lock the backend holds: "lock", "unlock", the lock fields of "config" and unlock errors. */
export class LockStore extends StoreService {
  protected onInit(): void {
    const ws = WebSocketFactory.getInstance();
    this.subscriptions.push(
      ws.on('lock', () => isLocked.set(true)),
      ws.on('unlock', () => {
        isLocked.set(false);
        unlockError.set(null);
        isUnlocking.set(false);
      }),
      ws.on('config', (_type, payload) => {
        if (typeof payload !== 'object' || payload === null) return;
        const config = payload as { is_locked?: unknown; password_required?: unknown };
        isLocked.set(config.is_locked === true);
        passwordRequired.set(config.password_required === true);
      }),
      ws.onError('unlock', (error) => {
        unlockError.set(lockErrorText(error));
        isUnlocking.set(false);
      })
    );
  }

  protected onCleanup(): void {
    super.onCleanup();
    isLocked.set(true);
    passwordRequired.set(false);
    isUnlocking.set(false);
    unlockError.set(null);
  }
}

import { isLocked, unlock } from '../../state/lockStore';

export interface UnlockOwner {
  /** The dialog's confirm: asks to unlock with the password as typed. */
  confirm(password: string): Promise<void>;
  /** The dialog closed or its owner goes: an attempt still unanswered no longer counts. */
  stop(): void;
}

/**
 * The owner side of an unlock dialog: `onUnlocked` closes it when the station is unlocked by the
 * operator's attempt. An attempt that timed out can still be answered: until the next attempt or
 * `stop`, the station becoming unlocked counts as that attempt's success, and the dialog closes instead
 * of standing open on an unlocked station.
 */
export function createUnlockOwner(onUnlocked: () => void): UnlockOwner {
  let attempt = 0;
  let stopWaiting: (() => void) | null = null;

  const stop = (): void => {
    attempt += 1;
    stopWaiting?.();
    stopWaiting = null;
  };

  const waitForLateUnlock = (): void => {
    let done = false;
    let unsubscribe: (() => void) | null = null;
    unsubscribe = isLocked.subscribe((locked) => {
      if (locked || done) return;
      done = true;
      // Null when the station is already unlocked: the first call comes from within `subscribe`.
      unsubscribe?.();
      stopWaiting = null;
      onUnlocked();
    });
    if (done) unsubscribe();
    else stopWaiting = unsubscribe;
  };

  return {
    async confirm(password) {
      stop();
      const mine = attempt;
      const result = await unlock(password);
      if (mine !== attempt) return;
      if (result.success) onUnlocked();
      else if (result.timedOut) waitForLateUnlock();
    },
    stop
  };
}

import { get } from 'svelte/store';
import { NotConnectedError } from '../link/sendFailure';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { configReceivedCount, configStamps } from '../state/configStore';
import { sameStamp } from './sameStamp';
import { UpdateFailure } from './updateFailures';

/** Longest wait for the backend to come back once the connection dropped during its update. */
export const RECONNECT_TIMEOUT_MS = 90000;

const TAG = '[update-store] runBackendUpdate():';

/**
 * Asks the backend to update itself and waits until it has: either it answers "update" with a final
 * status, or the connection drops and, once it is back, the first configuration after the drop carries
 * changed stamps.
 * Cancellation resolves; the caller looks at its signal. Settles exactly once and then leaves nothing
 * registered.
 */
export function runBackendUpdate(signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    const connection = WebSocketFactory.getInstance();
    console.log(`${TAG} sending update command over WebSocket`);
    const stampsBefore = get(configStamps);
    // Only a configuration after the drop speaks for the updated backend; one that comes between the
    // command and the drop is still the old backend's.
    let countAtDrop = 0;

    let settled = false;
    let reconnectTimer: ReturnType<typeof setTimeout> | null = null;
    const removers: Array<() => void> = [];
    const keep = (remove: () => void) => (settled ? remove() : removers.push(remove));

    const settle = (failure: Error | null) => {
      if (settled) return;
      settled = true;
      if (reconnectTimer !== null) clearTimeout(reconnectTimer);
      for (const remove of removers.splice(0)) remove();
      if (failure) {
        console.error(`${TAG} settling with error —`, failure.message);
        reject(failure);
      } else {
        console.log(`${TAG} settling with success`);
        resolve();
      }
    };

    const verifyStamps = () => {
      keep(
        configReceivedCount.subscribe((count) => {
          if (count <= countAtDrop) return;
          const stamps = get(configStamps);
          const changed =
            !sameStamp(stamps.frameworkVersion, stampsBefore.frameworkVersion) ||
            !sameStamp(stamps.modelUpdatedAt, stampsBefore.modelUpdatedAt) ||
            !sameStamp(stamps.configUpdatedAt, stampsBefore.configUpdatedAt);
          settle(changed ? null : new UpdateFailure('notApplied'));
        })
      );
    };

    let connected: boolean | null = null;
    let lost = false;
    let back = false;
    const onConnection = (now: boolean) => {
      const was = connected;
      connected = now;
      if (was === null || was === now) return;
      if (!now && !lost) {
        lost = true;
        countAtDrop = get(configReceivedCount);
        console.log(`${TAG} WebSocket disconnected during update — waiting for reconnect`);
        reconnectTimer = setTimeout(() => settle(new UpdateFailure('reconnectTimedOut')), RECONNECT_TIMEOUT_MS);
      } else if (now && lost && !back) {
        back = true;
        console.log(`${TAG} WebSocket reconnected — verifying update via config stamps`);
        verifyStamps();
      }
    };

    const onResult = (_type: string, payload: unknown) => {
      if (typeof payload !== 'object' || payload === null) return;
      const { status, error } = payload as { status?: unknown; error?: unknown };
      if (status === 'success') settle(null);
      else if (status === 'error') {
        settle(new UpdateFailure('backendFailed', typeof error === 'string' && error !== '' ? error : null));
      }
    };

    const onAbort = () => settle(null);

    keep(connection.on('update', onResult));
    keep(connection.onConnectionChange(onConnection));
    signal.addEventListener('abort', onAbort);
    keep(() => signal.removeEventListener('abort', onAbort));
    if (signal.aborted) return settle(null);

    connection.send('update').catch((failure: unknown) => {
      console.error(`${TAG} failed to send update command —`, failure);
      settle(failure instanceof NotConnectedError ? failure : new UpdateFailure('startFailed'));
    });
  });
}

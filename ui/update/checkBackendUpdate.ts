import { WebSocketFactory } from '../link/WebSocketFactory';
import { lastBackendUpdateCheckedAt } from './updateState';

/**
 * Asks the backend whether it has an update. The answer (or the backend's refusal) is applied by the
 * store's own subscriptions, so nothing waits here for it and nothing is left behind when the backend
 * stays silent. A check that cannot be sent counts as answered at once, so that nobody waits for it.
 * Never fails to its caller.
 */
export async function checkBackendUpdate(): Promise<void> {
  console.log('[update-store] checkBackendUpdate(): sending check_updates over WebSocket');
  try {
    await WebSocketFactory.getInstance().send('check_updates');
  } catch (error) {
    console.error('[update-store] checkBackendUpdate(): failed to send —', error);
    lastBackendUpdateCheckedAt.set(Date.now());
    return;
  }
  console.log('[update-store] checkBackendUpdate(): sent successfully');
}

import { request } from '../link/request';
import { lastBackendUpdateCheckedAt } from './updateState';

/**
 * Asks the backend whether it has an update. The answer itself is applied by the store's own
 * "check_updates" handler; here a check that cannot complete still counts as answered, so that
 * nobody waits for it forever. Never fails to its caller.
 */
export async function checkBackendUpdate(): Promise<void> {
  console.log('[update-store] checkBackendUpdate(): sending check_updates over WebSocket');
  const outcome = await request('check_updates');
  if (outcome.kind === 'answer') {
    console.log('[update-store] checkBackendUpdate(): sent successfully');
    return;
  }
  if (outcome.kind === 'sendFailed') {
    console.error('[update-store] checkBackendUpdate(): failed to send —', outcome.error);
  } else if (outcome.kind === 'error') {
    console.error('[update-store] checkBackendUpdate(): backend error —', outcome.error);
  }
  lastBackendUpdateCheckedAt.set(Date.now());
}

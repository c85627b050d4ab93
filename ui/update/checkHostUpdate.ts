import { hostUpdater } from './hostUpdater';
import { hasHostUpdate, lastHostUpdateCheckedAt } from './updateState';

/** Asks the host updater for a newer terminal version; failures are only logged. */
export async function checkHostUpdate(): Promise<void> {
  console.log('[update-store] checkHostUpdate(): start');
  try {
    const update = await hostUpdater.check();
    const found = update !== null ? ` (v${update.version})` : '';
    console.log(`[update-store] checkHostUpdate(): result — available=${update !== null}${found}`);
    hasHostUpdate.set(update !== null);
  } catch (failure) {
    console.error('[update-store] checkHostUpdate(): error —', failure);
  } finally {
    lastHostUpdateCheckedAt.set(Date.now());
  }
}

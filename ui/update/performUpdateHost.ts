import { hostUpdater } from './hostUpdater';
import { withStallGuard } from './stallGuard';
import { downloadProgress, hasHostUpdate, updatePhase } from './updateState';

/**
 * The terminal part of a run: check again, download and install under the stall guard, restart.
 * A cancelled run never restarts, even when the host finishes installing.
 */
export async function performUpdateHost(signal: AbortSignal): Promise<void> {
  console.log('[update-store] performUpdateHost(): phase=checking');
  updatePhase.set('checking');
  const update = await hostUpdater.check();
  if (signal.aborted) return;

  hasHostUpdate.set(update !== null);
  if (update === null) {
    console.log('[update-store] performUpdateHost(): no Host update found — done');
    updatePhase.set('done');
    return;
  }

  console.log(`[update-store] performUpdateHost(): phase=downloading — v${update.version}`);
  updatePhase.set('downloading');
  await withStallGuard(
    (onProgress) => hostUpdater.downloadAndInstall(onProgress),
    (progress) => downloadProgress.set(progress),
    signal
  );
  if (signal.aborted) return;

  hasHostUpdate.set(false);
  console.log('[update-store] performUpdateHost(): phase=restarting');
  updatePhase.set('restarting');
  await hostUpdater.exit();
}

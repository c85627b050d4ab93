import { hostUpdater } from './hostUpdater';
import { withStallGuard } from './stallGuard';
import { downloadProgress, hasHostUpdate, updatePhase } from './updateState';

/**
 * The outcome of `work`, or null as soon as the run is cancelled: the run stops waiting for the host,
 * and whatever the host answers later is dropped.
 */
function unlessCancelled<T>(work: Promise<T>, signal: AbortSignal): Promise<T | null> {
  return new Promise((resolve, reject) => {
    const onAbort = () => resolve(null);
    signal.addEventListener('abort', onAbort, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener('abort', onAbort));
  });
}

/**
 * The terminal part of a run: check again, download and install under the stall guard, restart.
 * A cancelled or stalled download is stopped in the host, so nothing is installed, and never restarts.
 */
export async function performUpdateHost(signal: AbortSignal): Promise<void> {
  console.log('[update-store] performUpdateHost(): phase=checking');
  updatePhase.set('checking');
  const update = await unlessCancelled(hostUpdater.check(), signal);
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
    (onProgress, abandoned) => hostUpdater.downloadAndInstall(onProgress, abandoned),
    (progress) => downloadProgress.set(progress),
    signal
  );
  if (signal.aborted) return;

  hasHostUpdate.set(false);
  console.log('[update-store] performUpdateHost(): phase=restarting');
  updatePhase.set('restarting');
  await hostUpdater.exit();
}

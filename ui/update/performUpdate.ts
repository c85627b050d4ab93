import { get } from 'svelte/store';
import { performUpdateHost } from './performUpdateHost';
import { runBackendUpdate } from './runBackendUpdate';
import { uiTexts } from '../state/uiTexts';
import { failureText } from './updateFailures';
import {
  downloadProgress,
  hasBackendUpdate,
  hasHostUpdate,
  isUpdating,
  noProgress,
  updateError,
  updatePhase
} from './updateState';

/** Cancellation handle of the running update, or null between runs. */
let _activeAbortController: AbortController | null = null;

async function performUpdateBackend(signal: AbortSignal): Promise<void> {
  console.log('[update-store] performUpdateBackend(): phase=backend');
  updatePhase.set('backend');
  await runBackendUpdate(signal);
  if (signal.aborted) return;
  hasBackendUpdate.set(false);
  console.log('[update-store] performUpdateBackend(): complete');
}

/**
 * One update run: the backend first when it has an update, then the terminal when it has one.
 * Resolves when the run has ended; its outcome is in `updatePhase` and `updateError`.
 */
export async function performUpdate(): Promise<void> {
  if (get(isUpdating)) {
    console.log('[update-store] performUpdate(): already updating, ignoring call');
    return;
  }
  const backend = get(hasBackendUpdate);
  const host = get(hasHostUpdate);
  console.log(`[update-store] performUpdate(): starting — backend=${backend} host=${host}`);

  const controller = new AbortController();
  _activeAbortController = controller;
  isUpdating.set(true);
  updateError.set(null);
  downloadProgress.set(noProgress());

  const { signal } = controller;
  let failure: { error: unknown } | null = null;
  try {
    if (backend) await performUpdateBackend(signal);
    if (!signal.aborted) {
      if (host) await performUpdateHost(signal);
      else updatePhase.set('done');
    }
  } catch (error) {
    failure = { error };
  }

  if (signal.aborted) {
    console.log('[update-store] performUpdate(): cancelled by user');
    updatePhase.set('idle');
    updateError.set(null);
    downloadProgress.set(noProgress());
  } else if (failure) {
    console.error('[update-store] performUpdate(): caught error —', failure.error);
    updateError.set(failureText(failure.error, get(uiTexts)));
    updatePhase.set('error');
  }
  _activeAbortController = null;
  isUpdating.set(false);
}

/** Ends the waiting of the running update, if any; work already handed to the backend or host runs on. */
export function cancelUpdate(): void {
  _activeAbortController?.abort();
}

import { derived, get, writable } from 'svelte/store';

export type UpdatePhase = 'idle' | 'backend' | 'checking' | 'downloading' | 'restarting' | 'done' | 'error';

/** Bytes of the terminal download so far; `contentLength` is null while the total is unknown. */
export interface DownloadProgress {
  downloaded: number;
  contentLength: number | null;
}

/** The backend's model stamp as it arrives in the configuration. */
export type ModelStamp = string | number;

export const noProgress = (): DownloadProgress => ({ downloaded: 0, contentLength: null });

export const hasBackendUpdate = writable(false);
export const hasHostUpdate = writable(false);
export const hasUpdates = derived([hasBackendUpdate, hasHostUpdate], ([backend, host]) => backend || host);
export const lastUpdated = writable<ModelStamp | null>(null);
export const isUpdating = writable(false);
export const updatePhase = writable<UpdatePhase>('idle');
export const updateError = writable<string | null>(null);
export const downloadProgress = writable<DownloadProgress>(noProgress());
export const lastBackendUpdateCheckedAt = writable<number | null>(null);
export const lastHostUpdateCheckedAt = writable<number | null>(null);

/**
 * Back to the initial values, except the two check times. The state of a run that is still going
 * (a backend restart resets the stores in the middle of a backend update) stays with that run: its
 * last step puts `isUpdating` back to false and leaves its final phase.
 */
export function resetUpdateState(): void {
  hasBackendUpdate.set(false);
  hasHostUpdate.set(false);
  lastUpdated.set(null);
  if (get(isUpdating)) return;
  updatePhase.set('idle');
  updateError.set(null);
  downloadProgress.set(noProgress());
}

import type { DownloadProgress } from './updateState';
import { UpdateFailure, type UpdateFailureKind } from './updateFailures';

/** Longest silence before the first progress event, and between events while the total size is known. */
export const STALL_TIMEOUT_MS = 30000;
/** Longest silence between progress events while the total size is unknown. */
export const STALL_TIMEOUT_UNKNOWN_LENGTH_MS = 600000;

/**
 * Runs a download and fails it when its progress stops: the limit starts at once and restarts with
 * every progress record. Cancellation fails it with "cancelled". Either way the download's own signal
 * aborts, so that the host stops it and installs nothing; records that still arrive are not passed on,
 * so they cannot overwrite what the run shows afterwards.
 */
export function withStallGuard<T>(
  download: (onProgress: (progress: DownloadProgress) => void, abandoned: AbortSignal) => Promise<T>,
  onProgress: (progress: DownloadProgress) => void,
  signal: AbortSignal
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const abandon = new AbortController();
    let settled = false;
    let timer: ReturnType<typeof setTimeout> | null = null;

    const settle = (finish: () => void) => {
      if (settled) return;
      settled = true;
      if (timer !== null) clearTimeout(timer);
      signal.removeEventListener('abort', onAbort);
      finish();
    };
    const giveUp = (kind: UpdateFailureKind) =>
      settle(() => {
        abandon.abort();
        reject(new UpdateFailure(kind));
      });
    const arm = (ms: number) => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => giveUp('stalled'), ms);
    };
    const onAbort = () => giveUp('cancelled');

    if (signal.aborted) return onAbort();
    signal.addEventListener('abort', onAbort);
    arm(STALL_TIMEOUT_MS);

    const report = (progress: DownloadProgress) => {
      if (settled) return;
      onProgress(progress);
      arm(progress.contentLength === null ? STALL_TIMEOUT_UNKNOWN_LENGTH_MS : STALL_TIMEOUT_MS);
    };
    download(report, abandon.signal).then(
      (value) => settle(() => resolve(value)),
      (failure: unknown) => settle(() => reject(failure))
    );
  });
}

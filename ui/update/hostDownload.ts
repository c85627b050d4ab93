import type { DownloadProgress } from './updateState';

/** The host's download event as it arrives on the progress channel. */
interface DownloadEvent {
  event?: unknown;
  data?: { contentLength?: unknown; chunkLength?: unknown } | null;
}

const byteCount = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null;

/**
 * Turns the host's download events (Started, any number of Progress, Finished) into progress records.
 * `downloaded` is the running sum of the chunks; events of another form are logged and dropped.
 */
export function createDownloadTracker(onProgress: (progress: DownloadProgress) => void) {
  let contentLength: number | null = null;
  let downloaded = 0;

  const handle = (message: unknown): void => {
    const { event, data } = (typeof message === 'object' && message !== null ? message : {}) as DownloadEvent;
    const chunk = byteCount(data?.chunkLength);
    if (event === 'Started') {
      contentLength = byteCount(data?.contentLength);
      console.log(`[host-updater] download Started — contentLength=${contentLength ?? 'unknown'} bytes`);
      onProgress({ downloaded: 0, contentLength });
    } else if (event === 'Progress' && chunk !== null) {
      downloaded += chunk;
      console.log(`[host-updater] download Progress — chunk=${chunk} downloaded=${downloaded}`);
      onProgress({ downloaded, contentLength });
    } else if (event === 'Finished') {
      console.log(`[host-updater] download Finished — total=${downloaded} bytes`);
      onProgress({ downloaded, contentLength: downloaded });
    } else {
      console.warn('[host-updater] download: dropped malformed event', message);
    }
  };

  return { handle, downloaded: () => downloaded };
}

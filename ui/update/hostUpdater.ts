import { invokeHostCommand } from '../link/hostBridge';
import { HostChannel } from '../link/hostChannel';
import { createDownloadTracker } from './hostDownload';
import { UpdateFailure } from './updateFailures';
import type { DownloadProgress } from './updateState';

/** A newer terminal version that the host updater offers. */
export interface HostUpdateInfo {
  version: string;
  currentVersion: string;
}

/**
 * The host's update handle, with the download that installs it; resolves with the bytes received.
 * When `abandoned` aborts, the handle is closed, which stops the host's download: nothing is installed.
 */
export interface HostUpdateHandle extends HostUpdateInfo {
  rid: number;
  download(onProgress: (progress: DownloadProgress) => void, abandoned?: AbortSignal): Promise<number>;
}

interface CheckAnswer {
  available?: unknown;
  rid?: unknown;
  version?: unknown;
  currentVersion?: unknown;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : String(value ?? ''));

function stopInHost(rid: number): void {
  console.log(`[host-updater] download abandoned — closing update handle ${rid}`);
  invokeHostCommand('plugin:resources|close', { rid }).catch((error: unknown) =>
    console.error('[host-updater] could not stop the download —', error)
  );
}

async function download(
  rid: number,
  onProgress: (progress: DownloadProgress) => void,
  abandoned?: AbortSignal
): Promise<number> {
  const tracker = createDownloadTracker(onProgress);
  const onEvent = new HostChannel(tracker.handle);
  const stop = () => stopInHost(rid);
  abandoned?.addEventListener('abort', stop, { once: true });
  try {
    await invokeHostCommand('plugin:updater|download_and_install', { onEvent, rid });
  } catch (error) {
    onEvent.close();
    throw error;
  } finally {
    abandoned?.removeEventListener('abort', stop);
  }
  return tracker.downloaded();
}

/** Asks the host's update service for a newer version; null when it offers none. */
async function fetchHandle(): Promise<HostUpdateHandle | null> {
  const answer = (await invokeHostCommand('plugin:updater|check', {})) as CheckAnswer | null | undefined;
  if (typeof answer !== 'object' || answer === null || answer.available === false) return null;
  if (typeof answer.rid !== 'number') throw new Error(`Host update handle without an id: ${JSON.stringify(answer)}`);
  const rid = answer.rid;
  return {
    rid,
    version: text(answer.version),
    currentVersion: text(answer.currentVersion),
    download: (onProgress, abandoned) => download(rid, onProgress, abandoned)
  };
}

/** The terminal's own updates, over the host's application, update and process services. */
export const hostUpdater = {
  async check(): Promise<HostUpdateInfo | null> {
    const running = text(await invokeHostCommand('plugin:app|version', {}));
    console.log(`[host-updater] check(): current app version = ${running}`);
    const environment = text(await invokeHostCommand('updater_env_info', {}));
    console.log(`[host-updater] check(): env — ${environment}`);
    const handle = await fetchHandle();
    if (handle === null) {
      console.log(`[host-updater] check(): no update available (running ${running} is already up-to-date)`);
      return null;
    }
    console.log(`[host-updater] check(): update available — current=${handle.currentVersion} → latest=${handle.version}`);
    return { version: handle.version, currentVersion: handle.currentVersion };
  },

  fetchHandle,

  /** Checks again against the endpoint, then downloads and installs what it offers now, unless abandoned. */
  async downloadAndInstall(onProgress: (progress: DownloadProgress) => void, abandoned?: AbortSignal): Promise<void> {
    console.log('[host-updater] downloadAndInstall(): fetching update handle');
    const handle = await fetchHandle();
    if (handle === null) {
      console.error('[host-updater] downloadAndInstall(): no update to install');
      throw new UpdateFailure('noPendingHostUpdate');
    }
    console.log(`[host-updater] downloadAndInstall(): starting download for v${handle.version}`);
    const total = await handle.download(onProgress, abandoned);
    console.log(`[host-updater] downloadAndInstall(): install complete — total=${total} bytes`);
  },

  /** Restarts the terminal into the installed version; does not return when it works. */
  async exit(): Promise<void> {
    console.log('[host-updater] exit(): calling relaunch()');
    await invokeHostCommand('plugin:process|restart', {});
  }
};

import { derived, get, writable } from 'svelte/store';
import { backendRestartCount } from '../../boot/storeFactory';
import { WebSocketFactory } from '../../link/WebSocketFactory';
import { trackUserInteraction } from '../../state/interaction';

/** The application restart gives up waiting for the backend after five minutes; the dialog is usable again. */
export const APP_RESTART_GUARD_MS = 300000;

export type RestartCommand = 'restart_application' | 'restart_pc' | 'shutdown_pc';

/** Sends a command without payload or time-out; true once the frame is handed to the connection. */
async function sendCommand(type: RestartCommand): Promise<boolean> {
  try {
    await WebSocketFactory.getInstance().send(type);
    return true;
  } catch (error) {
    console.error(`Failed to ${type}:`, error);
    return false;
  }
}

/**
 * The restart options dialog's behaviour without its markup. The application restart stays busy until
 * the backend is seen to have restarted (its restart count rises; the dialog then closes) or until the
 * guard runs out; the computer restart and the shutdown stay busy for the rest of the UI's life.
 */
export class RestartOptions {
  readonly restartingApp = writable(false);
  readonly restartingPc = writable(false);
  readonly shuttingDown = writable(false);
  readonly busy = derived(
    [this.restartingApp, this.restartingPc, this.shuttingDown],
    ([app, pc, down]) => app || pc || down
  );

  private countAtRequest = 0;
  private guardTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly signalInteraction = trackUserInteraction();
  private readonly stopWatching: () => void;

  constructor(private readonly onClose: () => void) {
    this.stopWatching = backendRestartCount.subscribe(() => this.closeWhenBackendRestarted());
  }

  setOpen(open: boolean): void {
    this.signalInteraction(open);
  }

  async restartApplication(): Promise<void> {
    if (get(this.restartingApp)) return;
    this.countAtRequest = get(backendRestartCount);
    this.restartingApp.set(true);
    const sent = await sendCommand('restart_application');
    this.restartingApp.set(sent);
    if (!sent) return;
    this.clearGuard();
    this.guardTimer = setTimeout(() => {
      this.guardTimer = null;
      this.restartingApp.set(false);
    }, APP_RESTART_GUARD_MS);
    this.closeWhenBackendRestarted();
  }

  async restartPc(): Promise<void> {
    if (get(this.restartingPc)) return;
    this.restartingPc.set(true);
    this.restartingPc.set(await sendCommand('restart_pc'));
  }

  async shutDown(): Promise<void> {
    if (get(this.shuttingDown)) return;
    this.shuttingDown.set(true);
    this.shuttingDown.set(await sendCommand('shutdown_pc'));
  }

  destroy(): void {
    this.clearGuard();
    this.stopWatching();
  }

  private closeWhenBackendRestarted(): void {
    if (!get(this.restartingApp) || this.guardTimer === null) return;
    if (get(backendRestartCount) <= this.countAtRequest) return;
    this.clearGuard();
    this.restartingApp.set(false);
    this.onClose();
  }

  private clearGuard(): void {
    if (this.guardTimer !== null) clearTimeout(this.guardTimer);
    this.guardTimer = null;
  }
}

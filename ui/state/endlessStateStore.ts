import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { fieldOf, readRecordingReport, reportOfModus } from './recordingStateStore';
import { StoreService } from './StoreService';

export const endlessState = writable<string | null>(null);
/** The operator's instruction; none when the backend sent none. */
export const endlessStateMessage = writable<string | null>(null);

/** How long an "idle" or "recording" report must stand before it shows. */
export const ENDLESS_DEBOUNCE_MS = 1000;

/**
 * Recording state of the endless mode. The station flips between "idle" and "recording" for every
 * part; those two show only once they have held for a second, so quick alternations never reach
 * the banner, while every other state shows at once.
 */
export class EndlessStateStore extends StoreService {
  private hideTimeoutId: ReturnType<typeof setTimeout> | null = null;

  protected onInit(): void {
    const ws = WebSocketFactory.getInstance();
    this.subscriptions.push(
      ws.on('recording_state', (_type, payload) => {
        const report = reportOfModus(payload, 'endless');
        if (report) this.applyDebounced(report.state, report.message);
      }),
      ws.on('config', (_type, payload) => {
        const report = readRecordingReport(fieldOf(payload, 'endless_state'));
        if (!report) return;
        this.clearHideTimeout();
        endlessState.set(report.state);
        endlessStateMessage.set(report.message);
      })
    );
  }

  protected onCleanup(): void {
    this.clearHideTimeout();
    super.onCleanup();
    endlessState.set(null);
    endlessStateMessage.set(null);
  }

  private applyDebounced(state: string | null, message: string | null): void {
    this.clearHideTimeout();
    if (state !== 'idle' && state !== 'recording') {
      endlessState.set(state);
      endlessStateMessage.set(message);
      return;
    }
    this.hideTimeoutId = setTimeout(() => {
      this.hideTimeoutId = null;
      endlessState.set(state);
      endlessStateMessage.set(null);
    }, ENDLESS_DEBOUNCE_MS);
  }

  private clearHideTimeout(): void {
    if (this.hideTimeoutId === null) return;
    clearTimeout(this.hideTimeoutId);
    this.hideTimeoutId = null;
  }
}

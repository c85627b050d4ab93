import { get } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { isConfigLoaded } from '../state/configStore';
import type { StoreFactory } from './storeFactory';

/** Configuration requests per "ready" at most, and the pause between two of them. */
export const CONFIG_RETRY_LIMIT = 10;
export const CONFIG_RETRY_INTERVAL_MS = 1000;

export interface BootOptions {
  storeFactory: StoreFactory;
  /** The window's key handler (shortcuts); installed for the life of the boot. */
  keyHandler: (event: KeyboardEvent) => void;
  /** Where the key handler listens; the window in the page. */
  keyTarget: EventTarget;
  /** Two lines about the host environment, logged at boot. */
  describeEnvironment: () => [string, string];
  /** Builds the connection and makes its first attempt. */
  createConnection?: () => Promise<void>;
}

/**
 * The start-up of the UI as the root layout runs it: the connection, the store services, and the
 * configuration requests on every connection change, every "ready" from the backend and every reset
 * after a backend restart.
 */
export class BootSequence {
  /** Raised on every connection change, "ready" and reset; an older retry loop sees it and stops. */
  connectionGeneration = 0;
  private readonly removers: Array<() => void> = [];
  /** Pending pauses of the retry loops, ended by destroy. */
  private readonly retryPauses = new Map<ReturnType<typeof setTimeout>, () => void>();
  private stopped = false;

  constructor(private readonly options: BootOptions) {}

  async mount(): Promise<void> {
    const { storeFactory, keyHandler, keyTarget, describeEnvironment } = this.options;
    const createConnection = this.options.createConnection ?? (() => WebSocketFactory.create());
    // In the capture phase, ahead of everything in the page: the host's keys are the operator's last
    // resort, and no dialog or control that keeps its keys to itself may swallow them.
    keyTarget.addEventListener('keydown', keyHandler as EventListener, { capture: true });
    console.log('[startup] +layout onMount: app boot');
    for (const line of describeEnvironment()) console.log(line);

    console.log('[startup] WebSocketFactory.create() begin');
    try {
      await createConnection();
      console.log('[startup] WebSocketFactory.create() done');
    } catch (error) {
      console.error('[startup] WebSocketFactory.create() failed:', error);
    }
    if (this.stopped) return;

    try {
      storeFactory.init();
      console.log('[startup] StoreFactory.init() done');
    } catch (error) {
      console.error('[startup] StoreFactory.init() failed:', error);
    }

    if (!WebSocketFactory.isInitialized()) {
      console.error('[startup] WebSocket not initialized; cannot reach backend');
      return;
    }
    const connection = WebSocketFactory.getInstance();
    this.removers.push(
      connection.onConnectionChange((connected) => {
        console.log('[ws] connection change:', connected);
        this.connectionGeneration += 1;
        // A failed request is already logged by the connection; the next connect asks again.
        if (connected) connection.send('config').catch(() => undefined);
      }),
      connection.on('ready', () => {
        console.log('[ws] backend ready');
        this.restartConfigRequests();
      }),
      // The reset emptied the configuration, and the backend's "ready" may have come before the reconnect.
      storeFactory.onReset(() => this.restartConfigRequests())
    );
  }

  /** Runs once; later calls do nothing. */
  async destroy(): Promise<void> {
    if (this.stopped) return;
    this.stopped = true;
    this.options.keyTarget.removeEventListener('keydown', this.options.keyHandler as EventListener, { capture: true });
    for (const remove of this.removers.splice(0)) remove();
    this.endRetryPauses();
    try {
      this.options.storeFactory.cleanup();
      if (WebSocketFactory.isInitialized()) await WebSocketFactory.getInstance().disconnect();
    } catch (error) {
      console.error('Error during cleanup:', error);
    }
  }

  private restartConfigRequests(): void {
    this.connectionGeneration += 1;
    void this.requestConfigUntilLoaded(this.connectionGeneration);
  }

  private isCurrent(generation: number): boolean {
    return !this.stopped && this.connectionGeneration === generation;
  }

  /** At least one request per "ready", then one a second until the configuration is in. */
  private async requestConfigUntilLoaded(generation: number): Promise<void> {
    for (let pass = 0; pass < CONFIG_RETRY_LIMIT; pass += 1) {
      if (!this.isCurrent(generation)) return;
      try {
        await WebSocketFactory.getInstance().send('config');
      } catch (error) {
        console.warn('[ws] config request failed, awaiting next reconnect:', error);
        return;
      }
      await this.pauseRetry();
      if (!this.isCurrent(generation) || get(isConfigLoaded)) return;
    }
    console.warn(`[ws] config not loaded after ${CONFIG_RETRY_LIMIT} attempts`);
  }

  /** The pause between two requests; none once destroyed, so no timer outlives the boot. */
  private pauseRetry(): Promise<void> {
    if (this.stopped) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.retryPauses.delete(timer);
        resolve();
      }, CONFIG_RETRY_INTERVAL_MS);
      this.retryPauses.set(timer, resolve);
    });
  }

  private endRetryPauses(): void {
    for (const [timer, resolve] of this.retryPauses) {
      clearTimeout(timer);
      resolve();
    }
    this.retryPauses.clear();
  }
}

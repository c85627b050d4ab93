import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import type { StoreService } from '../state/StoreService';

export type StoreServiceClass = new () => StoreService;

/** Backend restarts seen since the factory's init; only the factory writes it. */
export const backendRestartCount = writable(0);

type Stamp = string | number | boolean | bigint;

const isStamp = (value: unknown): value is Stamp =>
  ['string', 'number', 'boolean', 'bigint'].includes(typeof value);

/**
 * Owns the store services: creates and starts them in the given order (which is also the order in
 * which their handlers for a shared message type run) and resets them all when the backend's start
 * stamp changes.
 */
export class StoreFactory {
  stores: StoreService[] = [];
  isInitialized = false;
  /** The start stamp of the last configuration that carried one; null before the first. */
  lastServerStartedAt: Stamp | null = null;
  private removeConfigHandler: (() => void) | null = null;
  private readonly resetListeners = new Set<() => void>();

  constructor(private readonly services: readonly StoreServiceClass[]) {}

  init(): void {
    if (this.isInitialized) return;
    for (const Service of this.services) {
      const service = new Service();
      this.stores.push(service);
      service.init();
    }
    this.removeConfigHandler = WebSocketFactory.getInstance().on('config', (_type, payload) =>
      this.checkServerStart(payload)
    );
    this.isInitialized = true;
  }

  cleanup(): void {
    if (!this.isInitialized) return;
    this.removeConfigHandler?.();
    this.removeConfigHandler = null;
    this.lastServerStartedAt = null;
    backendRestartCount.set(0);
    for (const service of this.stores) service.cleanup();
    this.stores = [];
    this.isInitialized = false;
  }

  resetAllStores(): void {
    for (const service of this.stores) {
      service.cleanup();
      service.init();
    }
  }

  /** Calls `listener` after every reset that a backend restart caused; returns its remover. */
  onReset(listener: () => void): () => void {
    this.resetListeners.add(listener);
    return () => this.resetListeners.delete(listener);
  }

  private deferredReset(): void {
    if (!this.isInitialized) return;
    try {
      this.resetAllStores();
    } catch (error) {
      console.error('[startup] resetAllStores() failed:', error);
    }
    for (const listener of this.resetListeners) listener();
  }

  private checkServerStart(payload: unknown): void {
    if (typeof payload !== 'object' || payload === null) return;
    const started = (payload as Record<string, unknown>).server_started_at;
    if (started === undefined || started === null) return;
    if (!isStamp(started)) {
      // A structured stamp would decode to a new object each time and look like a restart on every config.
      console.warn('[startup] ignoring server_started_at that is not a scalar:', started);
      return;
    }
    if (this.lastServerStartedAt !== null && !Object.is(this.lastServerStartedAt, started)) {
      backendRestartCount.update((count) => count + 1);
      // The other handlers of this config run first; the reset then clears what they just set.
      queueMicrotask(() => this.deferredReset());
    }
    this.lastServerStartedAt = started;
  }
}

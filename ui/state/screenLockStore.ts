import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { StoreService } from './StoreService';

/** An outside instance controls the station and has locked the screen. */
export const isScreenLocked = writable(false);

export class ScreenLockStore extends StoreService {
  protected onInit(): void {
    const ws = WebSocketFactory.getInstance();
    this.subscriptions.push(
      ws.on('screen_locked', (_type, payload) => {
        if (typeof payload === 'object' && payload !== null) isScreenLocked.set((payload as { locked?: unknown }).locked === true);
      }),
      ws.on('config', (_type, payload) => {
        if (typeof payload === 'object' && payload !== null) isScreenLocked.set((payload as { screen_locked?: unknown }).screen_locked === true);
      })
    );
  }

  protected onCleanup(): void {
    super.onCleanup();
    isScreenLocked.set(false);
  }
}

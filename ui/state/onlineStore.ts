import { get, writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import type { ConfigRecord } from '../link/protocol';
import { StoreService } from './StoreService';
import { uiLocale } from './configStore';
import { formatDateTime } from './uiTexts';
import { valueForLog } from '../link/logPayload';

/** Whether the backend reports a working cloud connection. */
export const isOnline = writable(true);
/** When the cloud connection was lost, as shown to the operator; null while online. */
export const offlineSince = writable<string | null>(null);

/** Follows the backend's cloud connection state from `is_online` and every configuration. */
export class OnlineStore extends StoreService {
  private wasOnline = true;

  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('is_online', (_type, payload) => {
        if (typeof payload === 'boolean') this.updateOnlineStatus(payload);
        else console.warn('[online] dropped is_online without a boolean:', valueForLog(payload));
      }),
      connection.on('config', (_type, payload) => {
        const online = (payload as ConfigRecord | null)?.is_online;
        this.updateOnlineStatus(typeof online === 'boolean' ? online : true);
      })
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    this.wasOnline = true;
    isOnline.set(true);
    offlineSince.set(null);
  }

  /** Repeated offline reports keep the moment of the first one. */
  updateOnlineStatus(online: boolean): void {
    if (this.wasOnline && !online) offlineSince.set(formatDateTime(new Date(), get(uiLocale)));
    if (!this.wasOnline && online) offlineSince.set(null);
    this.wasOnline = online;
    isOnline.set(online);
  }
}

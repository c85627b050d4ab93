import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import type { ConfigRecord, PopupRecord } from '../link/protocol';
import { StoreService } from './StoreService';

/** The backend's popup as received, or null while none is shown. */
export const popup = writable<PopupRecord | null>(null);

function isPopupRecord(value: unknown): value is PopupRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Holds the popup that the backend opens with `popup` or a configuration and closes with `close_popup`. */
export class PopupStore extends StoreService {
  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('popup', (_type, payload) => {
        if (payload === null || isPopupRecord(payload)) popup.set(payload);
        else console.warn('[popup] dropped popup that is not a record:', payload);
      }),
      connection.on('close_popup', () => popup.set(null)),
      connection.on('config', (_type, payload) => {
        const shown = (payload as ConfigRecord | null)?.popup;
        popup.set(isPopupRecord(shown) ? shown : null);
      })
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    popup.set(null);
  }
}

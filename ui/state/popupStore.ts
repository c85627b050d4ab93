import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import type { ConfigRecord, PopupRecord } from '../link/protocol';
import { checkedPopup } from './recordChecks';
import { StoreService } from './StoreService';

/** The backend's popup as received, or null while none is shown. */
export const popup = writable<PopupRecord | null>(null);

/** Holds the popup that the backend opens with `popup` or a configuration and closes with `close_popup`. */
export class PopupStore extends StoreService {
  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('popup', (_type, payload) => {
        const shown = checkedPopup(payload);
        if (shown !== null || payload === null) popup.set(shown);
      }),
      connection.on('close_popup', () => popup.set(null)),
      connection.on('config', (_type, payload) => {
        popup.set(checkedPopup((payload as ConfigRecord | null)?.popup));
      })
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    popup.set(null);
  }
}

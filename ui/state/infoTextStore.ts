import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import type { ConfigRecord, InfoTextPayload } from '../link/protocol';
import { StoreService } from './StoreService';

/** The backend's one-line info text, or null when there is none. */
export const infoText = writable<string | null>(null);

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** Follows the info text of `info_text` messages and of every configuration. */
export class InfoTextStore extends StoreService {
  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('info_text', (_type, payload) => {
        infoText.set(textOrNull((payload as InfoTextPayload | null)?.text));
      }),
      connection.on('config', (_type, payload) => {
        infoText.set(textOrNull((payload as ConfigRecord | null)?.info_text));
      })
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    infoText.set(null);
  }
}

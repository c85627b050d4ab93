import { get, writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { uiLocale } from './configStore';
import { StoreService } from './StoreService';
import { formatDateTime } from './uiTexts';

/** Display time of the last image batch, in the current locale; none before the first batch. */
export const lastUpdated = writable<string | null>(null);

export class LastImageTimeStore extends StoreService {
  protected onInit(): void {
    const ws = WebSocketFactory.getInstance();
    this.subscriptions.push(ws.on('image_datas', () => lastUpdated.set(formatDateTime(new Date(), get(uiLocale)))));
  }

  protected onCleanup(): void {
    super.onCleanup();
    lastUpdated.set(null);
  }
}

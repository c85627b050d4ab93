import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { StoreService } from './StoreService';

/** A product type change is under way in the backend. */
export const isChangingProductType = writable(false);
/** The backend's progress text while the change is under way. */
export const changingProductTypeMessage = writable('');

function progressMessage(payload: unknown): string {
  if (typeof payload !== 'object' || payload === null) return '';
  const message = (payload as Record<string, unknown>).message;
  return typeof message === 'string' ? message : '';
}

function settle(): void {
  isChangingProductType.set(false);
  changingProductTypeMessage.set('');
}

/**
 * Follows a product type change: progress records mark it busy, the final name or an error ends it.
 * Runs after ConfigStore, so the new name is in place before the busy state clears.
 */
export class ProductTypeChangeStore extends StoreService {
  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('product_type', (_type, payload) => {
        if (typeof payload === 'string') {
          settle();
          return;
        }
        changingProductTypeMessage.set(progressMessage(payload));
        isChangingProductType.set(true);
      }),
      connection.onError('product_type', settle)
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    settle();
  }
}

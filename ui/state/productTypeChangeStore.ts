import { get, writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { currentProductType } from './configStore';
import { StoreService } from './StoreService';

/** A product type change is under way in the backend. */
export const isChangingProductType = writable(false);
/** The backend's progress text while the change is under way. */
export const changingProductTypeMessage = writable('');
/** Counts the changes given up because the backend never finished them; the selector follows the backend then. */
export const productTypeChangeReleases = writable(0);

/** How long a change may go without word from the backend before the terminal stops waiting for it. */
export const PRODUCT_TYPE_CHANGE_LIMIT_MS = 60_000;

function progressMessage(payload: unknown): string {
  if (typeof payload !== 'object' || payload === null) return '';
  const message = (payload as Record<string, unknown>).message;
  return typeof message === 'string' ? message : '';
}

/**
 * Follows a product type change: progress records mark it busy, the final name or an error ends it.
 * A backend that reports progress and then falls silent would keep the selector disabled for the
 * whole shift; a minute after its last progress report the change is released instead. Runs after
 * ConfigStore, so the new name is in place before the busy state clears.
 */
export class ProductTypeChangeStore extends StoreService {
  private limit: ReturnType<typeof setTimeout> | null = null;

  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('product_type', (_type, payload) => {
        if (typeof payload === 'string') {
          this.settle();
          return;
        }
        changingProductTypeMessage.set(progressMessage(payload));
        isChangingProductType.set(true);
        this.startLimit();
      }),
      connection.onError('product_type', () => this.settle())
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    this.settle();
  }

  private startLimit(): void {
    this.stopLimit();
    this.limit = setTimeout(() => {
      this.limit = null;
      console.warn(
        `Product type change not finished within ${PRODUCT_TYPE_CHANGE_LIMIT_MS / 1000} s, released; the backend last reported:`,
        get(currentProductType)
      );
      this.settle();
      productTypeChangeReleases.update((count) => count + 1);
    }, PRODUCT_TYPE_CHANGE_LIMIT_MS);
  }

  private stopLimit(): void {
    if (this.limit !== null) clearTimeout(this.limit);
    this.limit = null;
  }

  private settle(): void {
    this.stopLimit();
    isChangingProductType.set(false);
    changingProductTypeMessage.set('');
  }
}

import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import type { ErrorPagePayload } from '../link/protocol';
import { checkedErrorPage } from './recordChecks';
import { StoreService } from './StoreService';

/** The last `error_page` the backend sent, until the operator acknowledges it. */
export const errorPayload = writable<ErrorPagePayload | null>(null);

/** Removes the error landing card; the acknowledgement to the backend is the caller's. */
export function clearErrorPage(): void {
  errorPayload.set(null);
}

/** Keeps the newest `error_page` payload; a later one replaces the shown one. */
export class ErrorPageStore extends StoreService {
  protected onInit(): void {
    this.subscriptions.push(
      WebSocketFactory.getInstance().on('error_page', (_type, payload) => {
        const page = checkedErrorPage(payload);
        if (page !== null) errorPayload.set(page);
      })
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    errorPayload.set(null);
  }
}

import { derived, get, writable, type Readable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { requestTimeouts } from '../link/protocol';
import { UNKNOWN_ERROR } from '../link/sendFailure';
import type { Remover } from '../link/WebSocketService';
import { currentProductType, isInferredProductType, productTypes, useInputFieldConfig } from '../state/configStore';
import { isChangingProductType, productTypeChangeReleases } from '../state/productTypeChangeStore';

/** The header offers the product type choice only where the operator is the one to make it. */
export const productTypeSelectorShown = derived(
  [isInferredProductType, useInputFieldConfig],
  ([inferred, inputFields]) => !inferred && !inputFields
);

/** Why a change did not happen, and the station's own words where it gave some. */
export interface ProductTypeNotice {
  reason: 'refused' | 'unanswered' | 'unsent' | 'unfinished';
  stationText: string;
}

/** How long the notice of a change that did not happen stays. */
export const PRODUCT_TYPE_NOTICE_MS = 6000;
/** A station's text beyond this is cut: the notice is a short note beside the selector. */
const MAX_STATION_TEXT = 200;

function stationText(error: unknown): string {
  // The connection's stand-in for an error without a text is no word from the station.
  const text = typeof error === 'string' && error !== UNKNOWN_ERROR ? error.trim() : '';
  return text.length > MAX_STATION_TEXT ? `${text.slice(0, MAX_STATION_TEXT - 1)}…` : text;
}

export interface ProductTypeSelection {
  /** The product type shown: the operator's choice until the backend reports its own. */
  readonly selection: Readable<string>;
  /** Set for a few seconds when a change did not happen, so that the operator sees why the selector fell back. */
  readonly notice: Readable<ProductTypeNotice | null>;
  choose(name: string): void;
  destroy(): void;
}

/**
 * The selector's state. Success needs nothing here: the backend's new current product type becomes the
 * selection. Only a silent or refusing backend, or a failed send, brings the previous value back.
 */
export function createProductTypeSelection(): ProductTypeSelection {
  const selection = writable('');
  const notice = writable<ProductTypeNotice | null>(null);
  let noticeTimer: ReturnType<typeof setTimeout> | null = null;
  let pending: Remover[] | null = null;
  let pendingPrevious = '';

  const clearNotice = (): void => {
    if (noticeTimer !== null) clearTimeout(noticeTimer);
    noticeTimer = null;
    notice.set(null);
  };

  const tell = (reason: ProductTypeNotice['reason'], error?: unknown): void => {
    clearNotice();
    notice.set({ reason, stationText: stationText(error) });
    noticeTimer = setTimeout(clearNotice, PRODUCT_TYPE_NOTICE_MS);
  };

  const dropPending = (): void => {
    pending?.forEach((remove) => remove());
    pending = null;
  };

  const fillEmpty = (): void => {
    const types = get(productTypes);
    if (types.length > 0 && get(selection) === '') selection.set(get(currentProductType) ?? types[0]);
  };

  // What the backend reports is also what an unanswered choice falls back to.
  const followBackend = (): void => {
    const current = get(currentProductType);
    if (current === null || !get(productTypes).includes(current)) return;
    selection.set(current);
    pendingPrevious = current;
  };

  // The backend is switching to the type shown: its answer will come as the new current product type.
  const settleWhenSwitching = (): void => {
    if (get(isChangingProductType) && get(currentProductType) === get(selection)) dropPending();
  };

  const onBackendTypes = (): void => {
    fillEmpty();
    followBackend();
    settleWhenSwitching();
  };

  // A change the backend never finished is over: the selector shows what the backend last reported.
  const onReleased = (): void => {
    const previous = pendingPrevious;
    dropPending();
    selection.set(previous);
    followBackend();
    tell('unfinished');
  };

  let releasesSeen = get(productTypeChangeReleases);
  const stops = [
    productTypeChangeReleases.subscribe((count) => {
      if (count === releasesSeen) return;
      releasesSeen = count;
      onReleased();
    }),
    productTypes.subscribe(onBackendTypes),
    currentProductType.subscribe(onBackendTypes),
    isChangingProductType.subscribe(settleWhenSwitching),
    selection.subscribe(() => {
      fillEmpty();
      settleWhenSwitching();
    })
  ];

  function choose(name: string): void {
    clearNotice();
    // A choice made while another is unanswered falls back to what the backend last confirmed, not
    // to the unanswered choice.
    const previous = pending ? pendingPrevious : get(selection);
    selection.set(name);
    dropPending();
    pendingPrevious = previous;
    const mine: Remover[] = [];
    pending = mine;
    // A time-out can still reach a handler that was removed; only the request in flight may revert.
    const ifInFlight =
      <A extends unknown[]>(handle: (...args: A) => void) =>
      (...args: A): void => {
        if (pending !== mine) return;
        handle(...args);
        dropPending();
        selection.set(pendingPrevious);
      };
    const sendFailed = ifInFlight((error: unknown) => {
      console.error('Failed to send product type change:', error);
      tell('unsent');
    });

    let connection;
    try {
      connection = WebSocketFactory.getInstance();
    } catch (error) {
      sendFailed(error);
      return;
    }
    mine.push(
      connection.onTimeout(
        'product_type',
        ifInFlight(() => {
          console.warn('Product type change timed out, reverting to previous value');
          tell('unanswered');
        })
      ),
      connection.onError(
        'product_type',
        ifInFlight((error: string) => {
          console.error('Product type change failed:', error);
          tell('refused', error);
        })
      )
    );
    connection.send('product_type', name, requestTimeouts.product_type).catch(sendFailed);
  }

  return {
    selection: { subscribe: selection.subscribe },
    notice: { subscribe: notice.subscribe },
    choose,
    destroy: () => {
      stops.forEach((stop) => stop());
      dropPending();
      clearNotice();
    }
  };
}

import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import type { ConfigRecord, InfoTextPayload } from '../link/protocol';
import { StoreService } from './StoreService';

/** The backend's one-line info text, or null when there is none. */
export const infoText = writable<string | null>(null);

/**
 * The most of an info text that is kept: a line of the status bar, shown whole on a tap. Megabytes of it
 * held WebKit's layout of the bar for longer than the host waits for an answering web process.
 */
export const INFO_TEXT_MAX_CHARS = 2000;

function textOrNull(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  if (value.length <= INFO_TEXT_MAX_CHARS) return value;
  console.warn(`[info-text] an info text of ${value.length} characters cut to ${INFO_TEXT_MAX_CHARS}`);
  // Never half of a surrogate pair at the cut.
  const end = /[\uD800-\uDBFF]/.test(value[INFO_TEXT_MAX_CHARS - 1]) ? INFO_TEXT_MAX_CHARS - 1 : INFO_TEXT_MAX_CHARS;
  return `${value.slice(0, end)}…`;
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

import { get } from 'svelte/store';
import { NotConnectedError, UNKNOWN_ERROR } from '../link/sendFailure';
import { uiTexts, type UiTextKey } from './uiTexts';

/**
 * The operator's text for a backend's error answer: the backend's own words, or the dictionary's text
 * when it gave none (the connection then hands on its English stand-in, which is for the log only).
 */
export function refusalText(error: string): string {
  return error === UNKNOWN_ERROR ? get(uiTexts).UnknownError : error;
}

/**
 * The operator's text for a request that could not be sent: that there is no connection, or the
 * caller's own text for any other failure. The failure itself is for the log.
 */
export function notSentText(error: unknown, otherwise: UiTextKey): string {
  const texts = get(uiTexts);
  return error instanceof NotConnectedError ? texts.NotConnectedWarning : texts[otherwise];
}

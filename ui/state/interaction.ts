import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';

/** True while the on-screen keyboard shows; only the keyboard writes it. */
export const keyboardVisible = writable(false);

/** The height in px that the shown keyboard takes at the bottom of the window, 0 while hidden; only the keyboard writes it. */
export const keyboardHeight = writable(0);

export type UserInteractionSignal = 'user_interaction_started' | 'user_interaction_ended';

/**
 * Tells the backend that a dialog needing the operator opened or closed. Without a connection there
 * is nobody to tell; a failed send is only worth a warning.
 */
export async function signalUserInteraction(type: UserInteractionSignal): Promise<void> {
  if (!WebSocketFactory.isInitialized()) return;
  try {
    await WebSocketFactory.getInstance().send(type, null);
  } catch (error) {
    console.warn(`Failed to send ${type}: ${error instanceof Error ? error.message : String(error)}`);
  }
}

/**
 * For a dialog: call the returned function with the dialog's open state whenever it may have changed;
 * it signals only the changes, starting from closed.
 */
export function trackUserInteraction(): (isOpen: boolean) => void {
  let wasOpen = false;
  return (isOpen) => {
    if (isOpen === wasOpen) return;
    wasOpen = isOpen;
    void signalUserInteraction(isOpen ? 'user_interaction_started' : 'user_interaction_ended');
  };
}

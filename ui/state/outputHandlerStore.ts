import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { requestTimeouts, type ConfigRecord, type OutputHandlerPayload } from '../link/protocol';
import { StoreService } from './StoreService';
import { valueForLog } from '../link/logPayload';

/** Whether the backend's output handler (the station's outputs to the line) is enabled. */
export const isOutputHandlerEnabled = writable(true);

/** Whether the sidebar menu is open; lives with the page, store resets leave it alone. */
export const sidebarOpen = writable(false);

export function toggleSidebar(): void {
  sidebarOpen.update((open) => !open);
}

export function closeSidebar(): void {
  sidebarOpen.set(false);
}

/**
 * Asks the backend to flip its output handler. The switch does not move here: it follows the
 * backend's own `toggle_output_handler` answer or the next configuration. Resolves once the frame
 * is sent; a failed send changes nothing and is only logged.
 */
export async function toggleOutputHandler(): Promise<void> {
  try {
    await WebSocketFactory.getInstance().send('toggle_output_handler', null, requestTimeouts.toggle_output_handler);
  } catch (error) {
    console.warn('Failed to send toggle_output_handler:', error);
  }
}

/** Follows the output handler state of every configuration and of the backend's toggle answers. */
export class OutputHandlerStore extends StoreService {
  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('config', (_type, payload) => {
        const enabled = (payload as ConfigRecord | null)?.is_output_handler_enabled;
        isOutputHandlerEnabled.set(typeof enabled === 'boolean' ? enabled : true);
      }),
      connection.on('toggle_output_handler', (_type, payload) => {
        const enabled = (payload as OutputHandlerPayload | null)?.is_output_handler_enabled;
        if (typeof enabled === 'boolean') isOutputHandlerEnabled.set(enabled);
        else console.warn('[output-handler] dropped toggle_output_handler without a boolean state:', valueForLog(payload));
      })
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    isOutputHandlerEnabled.set(true);
  }
}

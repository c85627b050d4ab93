import { WebSocketFactory } from '../../link/WebSocketFactory';
import { clearErrorPage } from '../../state/errorPageStore';
import { popup } from '../../state/popupStore';

async function sendWithoutAnswer(type: string): Promise<void> {
  await WebSocketFactory.getInstance().send(type, null);
}

/** The operator acknowledged the error card: it closes at once, whether or not the backend hears of it. */
export async function acknowledgeErrorPage(): Promise<void> {
  clearErrorPage();
  try {
    await sendWithoutAnswer('confirm_error_page');
  } catch (error) {
    console.error('Failed to send confirm_error_page:', error);
  }
}

/** The operator confirmed the popup: the backend closes it; when it cannot be told, the popup closes here. */
export async function confirmPopup(): Promise<void> {
  try {
    await sendWithoutAnswer('confirm_popup');
  } catch (error) {
    console.warn(`Failed to send confirm_popup: ${error instanceof Error ? error.message : String(error)}`);
    popup.set(null);
  }
}

/** A dismissible popup closed by the operator; the backend is not told. */
export function dismissPopup(): void {
  popup.set(null);
}

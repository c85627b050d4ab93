import { invokeHost, isHostEnvironment } from './hostBridge';

/** Longest pause between the two Escape presses that relaunch the application. */
export const ESCAPE_PAIR_MS = 500;

/**
 * The root layout's key-down handler: F12 toggles the developer tools, F11 full-screen, and Escape
 * pressed twice within 500 ms relaunches the application. Outside the host nothing is invoked, but
 * Escape presses are still paired. The key's default action is left alone.
 */
export function createHostKeyHandler(): (event: Pick<KeyboardEvent, 'key'>) => void {
  let lastEscapeAt = 0;
  return (event) => {
    const inHost = isHostEnvironment();
    if (event.key === 'F12') {
      if (inHost) invokeHost('toggle_devtools');
    } else if (event.key === 'F11') {
      if (inHost) invokeHost('toggle_fullscreen');
    } else if (event.key === 'Escape') {
      const now = Date.now();
      if (now - lastEscapeAt <= ESCAPE_PAIR_MS) {
        lastEscapeAt = 0;
        if (inHost) invokeHost('relaunch_appimage');
      } else {
        lastEscapeAt = now;
      }
    }
  };
}

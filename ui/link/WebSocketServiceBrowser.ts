import type { FrameBytes } from './codec';
import { NotConnectedError } from './sendFailure';
import { WebSocketService } from './WebSocketService';

/** How long an attempt may wait for the handshake before its socket is given up. */
export const CONNECT_TIMEOUT_MS = 3000;

const OPEN = 1;

/** The connection over the web view's own WebSocket. */
export class WebSocketServiceBrowser extends WebSocketService {
  protected ws: WebSocket | null = null;

  /**
   * Opens a new socket in place of any previous one. Events of a socket that has been replaced or
   * forgotten are ignored, so a late "close" of an old socket cannot touch the current one.
   */
  protected doConnect(): Promise<void> {
    return new Promise((resolve, reject) => {
      const previous = this.ws;
      this.ws = null;
      previous?.close();

      const socket = new WebSocket(this.config.url);
      socket.binaryType = 'arraybuffer';
      this.ws = socket;
      const isCurrent = (): boolean => this.ws === socket;

      let settled = false;
      const settle = (error?: unknown): void => {
        if (settled) return;
        settled = true;
        clearTimeout(handshakeTimer);
        if (error === undefined) resolve();
        else reject(error);
      };
      const forget = (): void => {
        if (!isCurrent()) return;
        this.ws = null;
        this.onConnectionClosed();
      };

      // A backend that accepts the TCP connection but never completes the handshake would
      // otherwise hold the keep-alive loop in this attempt forever.
      const handshakeTimer = setTimeout(() => {
        console.error(`[ws] connection attempt timed out after ${CONNECT_TIMEOUT_MS} ms`);
        forget();
        socket.close();
        settle(new Error(`WebSocket handshake timed out after ${CONNECT_TIMEOUT_MS} ms`));
      }, CONNECT_TIMEOUT_MS);

      socket.onopen = () => {
        if (!isCurrent()) {
          settle(new Error('WebSocket was replaced before it opened'));
          return;
        }
        this.onConnectionOpened();
        settle();
      };
      socket.onerror = (event) => {
        if (isCurrent()) {
          console.error('Native WebSocket error:', event);
          forget();
        }
        settle(event);
      };
      socket.onclose = (event) => {
        forget();
        settle(new Error(`WebSocket closed before it opened (code ${event.code})`));
      };
      socket.onmessage = (event) => {
        if (isCurrent()) this.receiveFrame(event.data);
      };
    });
  }

  protected async doSend(bytes: FrameBytes): Promise<void> {
    const socket = this.ws;
    if (!socket || socket.readyState !== OPEN) throw new NotConnectedError();
    socket.send(bytes);
  }

  protected async doDisconnect(): Promise<void> {
    const socket = this.ws;
    this.ws = null;
    socket?.close();
  }
}

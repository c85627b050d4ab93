import { decode, encode } from '@msgpack/msgpack';
import type { Page, WebSocketRoute } from '@playwright/test';

/**
 * A backend scripted by the test, in the page's own WebSocket (no port): it answers "config" with the
 * given record (or never, with `null`), records what the UI sends and pushes what the test says.
 */
export class ScriptedBackend {
  readonly received: Array<{ type: string; payload: unknown }> = [];
  private socket: WebSocketRoute | null = null;
  private gone = false;

  constructor(
    private readonly page: Page,
    private readonly config: Record<string, unknown> | null
  ) {}

  async install(): Promise<void> {
    await this.page.routeWebSocket(/^ws:\/\/localhost:8888/, (socket) => {
      if (this.gone) return void socket.close();
      this.socket = socket;
      socket.onMessage((frame) => {
        if (typeof frame === 'string') return;
        const [type, payload] = decode(frame) as [string, unknown];
        if (type === 'ping') return this.push('pong');
        this.received.push({ type, payload });
        if (type === 'config' && this.config) this.push('config', this.config);
      });
    });
  }

  push(type: string, payload: unknown = null): void {
    if (!this.socket) throw new Error('the UI has not connected yet');
    this.socket.send(Buffer.from(encode([type, payload])));
  }

  /** Drops the connection and refuses every later one. */
  async goAway(): Promise<void> {
    this.gone = true;
    await this.socket?.close();
    this.socket = null;
  }

  payloadsOf(type: string): unknown[] {
    return this.received.filter((received) => received.type === type).map((received) => received.payload);
  }

  count(type: string): number {
    return this.payloadsOf(type).length;
  }
}

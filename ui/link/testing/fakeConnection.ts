import { decodeFrame, encodeFrame, type FrameBytes } from '../codec';
import { isConnected } from '../connectionState';
import { NotConnectedError } from '../sendFailure';
import { WebSocketFactory } from '../WebSocketFactory';
import { WebSocketService, type Remover } from '../WebSocketService';

/**
 * The real connection logic over an in-memory transport, for unit tests. Outgoing frames are decoded
 * again and recorded in `sent`; `receive` feeds a message through the real MessagePack round trip.
 */
export class FakeWebSocketService extends WebSocketService {
  /** Every message handed to the transport, as [type, payload], in order. */
  readonly sent: Array<[string, unknown]> = [];
  /** Whether a connection attempt succeeds (the backend is listening). */
  acceptConnections = true;
  /** Number of connection attempts made so far. */
  connectAttempts = 0;
  private open = false;

  constructor(url = 'ws://fake-backend') {
    super({ url });
  }

  /** Delivers a message as the backend would. Handler exceptions propagate so that tests see them. */
  receive(type: string, payload: unknown = null): void {
    this.handleMessage(encodeFrame(type, payload));
  }

  /** The transport opens or drops, and the state is reported like a socket's open or close event. */
  setConnected(connected: boolean): void {
    this.open = connected;
    this.updateStatus(connected);
  }

  /** Types of the sent messages, without the keep-alive pings. */
  sentTypes(): string[] {
    return this.sent.map(([type]) => type).filter((type) => type !== 'ping');
  }

  protected async doConnect(): Promise<void> {
    this.connectAttempts += 1;
    if (!this.acceptConnections) throw new Error('connection refused');
    this.setConnected(true);
  }

  protected async doDisconnect(): Promise<void> {
    this.open = false;
  }

  protected async doSend(bytes: FrameBytes): Promise<void> {
    if (!this.open) throw new NotConnectedError();
    const { type, payload } = decodeFrame(bytes);
    this.sent.push([type, payload]);
  }
}

let removeMirror: Remover | null = null;

/**
 * Makes a fresh fake the factory's connection, mirrored into `isConnected` like the real one.
 * Connected by default; pass `{ connected: false }` to start disconnected.
 */
export function installFakeConnection({ connected = true }: { connected?: boolean } = {}): FakeWebSocketService {
  resetFakeConnection();
  const fake = new FakeWebSocketService();
  WebSocketFactory.instance = fake;
  removeMirror = fake.onConnectionChange((state) => isConnected.set(state));
  fake.setConnected(connected);
  return fake;
}

/** Removes the installed fake (for afterEach): no factory instance, `isConnected` false. */
export function resetFakeConnection(): void {
  removeMirror?.();
  removeMirror = null;
  WebSocketFactory.instance = null;
  isConnected.set(false);
}

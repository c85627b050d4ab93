import { encode } from '@msgpack/msgpack';
import { decodeFrame, encodeFrame, type FrameBytes } from './codec';
import { isConnected } from './connectionState';
import { WebSocketFactory } from './WebSocketFactory';
import { WebSocketService, type Remover } from './WebSocketService';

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
    if (!this.open) throw new Error('WebSocket not connected');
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

/** Bytes already encoded, placed into a hand-built frame as they are. */
export class Packed {
  constructor(readonly bytes: Uint8Array) {}
}

function packValue(value: unknown): Uint8Array {
  return value instanceof Packed ? value.bytes : encode(value);
}

function concatBytes(parts: Uint8Array[]): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/**
 * A MessagePack map with its entries in exactly this order (the encoder would write a plain object's
 * integer-like keys first). Keys that are numbers travel as integers.
 */
export function packMap(entries: Array<[string | number, unknown]>): Packed {
  const head = entries.length < 16 ? [0x80 | entries.length] : [0xde, entries.length >> 8, entries.length & 0xff];
  return new Packed(concatBytes([new Uint8Array(head), ...entries.flatMap(([key, value]) => [encode(key), packValue(value)])]));
}

/** A hand-built frame [type, payload]; the payload may hold `packMap` maps. */
export function packFrame(type: string, payload: unknown): Uint8Array<ArrayBuffer> {
  return concatBytes([new Uint8Array([0x92]), encode(type), packValue(payload)]);
}

/** A MessagePack list of these items (16-bit length form); items may be `packMap` maps. */
export function packList(items: unknown[]): Packed {
  return new Packed(concatBytes([new Uint8Array([0xdc, items.length >> 8, items.length & 0xff]), ...items.map(packValue)]));
}

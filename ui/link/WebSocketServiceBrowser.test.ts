import { encode } from '@msgpack/msgpack';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { decodeFrame, encodeFrame } from './codec';
import { WebSocketServiceBrowser } from './WebSocketServiceBrowser';
import { captureConsole, type ConsoleCapture } from './testing/consoleCapture';

/** Stand-in for the web view's WebSocket; events fire only when a test calls them. */
class FakeSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  binaryType = 'blob';
  readonly sent: unknown[] = [];
  onopen: ((event: object) => void) | null = null;
  onerror: ((event: object) => void) | null = null;
  onclose: ((event: { code: number }) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;

  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }

  send(data: unknown): void {
    this.sent.push(data);
  }

  close(): void {
    if (this.readyState < 2) this.readyState = 2;
  }

  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  fail(): void {
    this.readyState = 3;
    this.onerror?.({ type: 'error' });
    this.onclose?.({ code: 1006 });
  }

  closed(code = 1006): void {
    this.readyState = 3;
    this.onclose?.({ code });
  }

  message(data: unknown): void {
    this.onmessage?.({ data });
  }
}

const latest = (): FakeSocket => FakeSocket.made[FakeSocket.made.length - 1];
const sentTypes = (socket: FakeSocket): string[] =>
  socket.sent.map((data) => decodeFrame(data).type);

let service: WebSocketServiceBrowser;
let states: boolean[];
let log: ConsoleCapture;

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('WebSocket', FakeSocket);
  FakeSocket.made = [];
  log = captureConsole();
  service = new WebSocketServiceBrowser({ url: 'ws://localhost:8888' });
  states = [];
  service.onConnectionChange((connected) => states.push(connected));
});

afterEach(async () => {
  const stopped = service.disconnect();
  FakeSocket.made.forEach((socket) => socket.readyState === 0 && socket.closed());
  await stopped;
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function connectOpen(): Promise<FakeSocket> {
  const connected = service.connect();
  latest().open();
  await connected;
  await vi.advanceTimersByTimeAsync(0);
  return latest();
}

describe('socket', () => {
  it('opens with array buffers and sends the encoder bytes as they are', async () => {
    const socket = await connectOpen();
    expect(socket.url).toBe('ws://localhost:8888');
    expect(socket.binaryType).toBe('arraybuffer');
    await service.send('product_type', 'Typ A');

    const data = socket.sent[1];
    expect(data).toBeInstanceOf(Uint8Array);
    expect(data).toEqual(encodeFrame('product_type', 'Typ A'));
    expect(states).toEqual([false, true]);
  });

  it('logs a failed attempt, reports disconnected and retries in the next pass', async () => {
    const connected = service.connect();
    latest().fail();
    await connected;
    expect(log.withFirst('Native WebSocket error:')).toHaveLength(1);
    expect(log.withFirst('WebSocket connection error:')).toHaveLength(1);

    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeSocket.made).toHaveLength(2);
    latest().open();
    await vi.advanceTimersByTimeAsync(1000);
    expect(service.isConnected).toBe(true);
    expect(sentTypes(latest())).toEqual(['ping']);
  });
});

describe('replaced and stuck sockets', () => {
  it('ignores the late events of a socket that has been replaced', async () => {
    const old = await connectOpen();
    const handled = vi.fn();
    service.on('config', handled);

    // The old socket stops accepting frames before its close event arrives.
    old.readyState = 2;
    await vi.advanceTimersByTimeAsync(1000);
    const current = latest();
    expect(current).not.toBe(old);
    current.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(states).toEqual([false, true, false, true]);

    old.closed();
    old.message(encodeFrame('config', { stale: true }));
    expect(states).toEqual([false, true, false, true]);
    expect(handled).not.toHaveBeenCalled();

    await vi.advanceTimersByTimeAsync(1000);
    expect(sentTypes(current)).toEqual(['ping']);
    current.message(encodeFrame('config', { fresh: true }));
    expect(handled).toHaveBeenCalledWith('config', { fresh: true });
  });

  it('gives up a handshake that never completes after 3000 ms and tries again', async () => {
    const connected = service.connect();
    const stuck = latest();
    await vi.advanceTimersByTimeAsync(2999);
    expect(FakeSocket.made).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await connected;

    expect(log.withFirst('[ws] connection attempt timed out after 3000 ms')).toHaveLength(1);
    expect(stuck.readyState).toBe(2);
    expect(service.isConnected).toBe(false);

    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeSocket.made).toHaveLength(2);
    latest().open();
    await vi.advanceTimersByTimeAsync(0);
    expect(service.isConnected).toBe(true);
    expect(vi.getTimerCount()).toBe(1);
  });
});

describe('stopping', () => {
  it('stays stopped when disconnected during the first attempt', async () => {
    const connecting = service.connect();
    const stopping = service.disconnect();
    latest().closed();
    await Promise.all([connecting, stopping]);

    await vi.advanceTimersByTimeAsync(5000);
    expect(FakeSocket.made).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
    expect(states).toEqual([false]);
  });
});

describe('incoming frames', () => {
  it('stops the dispatch at a throwing handler, logs it and keeps the connection', async () => {
    const socket = await connectOpen();
    const failure = new Error('broken handler');
    const after = vi.fn();
    service.on('config', () => {
      throw failure;
    });
    service.on('config', after);

    socket.message(encodeFrame('config', {}).slice().buffer);
    expect(after).not.toHaveBeenCalled();
    expect(log.withFirst('Error handling native message:')).toEqual([[failure]]);
    expect(service.isConnected).toBe(true);
  });

  it.each([
    { name: 'a bare text', data: encode('ab') },
    { name: 'a map with keys "0" and "1"', data: encode({ 0: 'a', 1: 'payload' }) },
    { name: 'a number', data: encode(5) },
    { name: 'a list without a text first', data: encode([1, 'a']) },
    { name: 'an empty list', data: encode([]) },
    { name: 'a text message', data: 'a' }
  ])('logs and drops $name', async ({ data }) => {
    const socket = await connectOpen();
    const handled = vi.fn();
    service.on('a', handled);
    socket.message(data);
    expect(handled).not.toHaveBeenCalled();
    expect(log.withFirst('Error handling native message:')).toHaveLength(1);
    expect(service.isConnected).toBe(true);
  });

  it('logs an undecodable frame with the decoder texts and drops it', async () => {
    const socket = await connectOpen();
    socket.message(new Uint8Array([0xc1]).buffer);
    expect(log.withFirst('MessagePack decode error:')).toHaveLength(1);
    const [[error]] = log.withFirst('Error handling native message:');
    expect((error as Error).message).toBe('Failed to decode MessagePack: Unrecognized type byte: 0xc1');
  });
});

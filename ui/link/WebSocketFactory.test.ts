import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isConnected } from './connectionState';
import { WebSocketFactory } from './WebSocketFactory';
import { WebSocketServiceBrowser } from './WebSocketServiceBrowser';
import { captureConsole, type ConsoleCapture } from './testing/consoleCapture';

/** A socket that opens as soon as the service has attached its handlers. */
class OpeningSocket {
  readyState = 0;
  binaryType = 'blob';
  onopen: (() => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {
    queueMicrotask(() => {
      this.readyState = 1;
      this.onopen?.();
    });
  }
  send(): void {}
  close(): void {
    this.readyState = 3;
  }
}

let log: ConsoleCapture;

beforeEach(() => {
  vi.useFakeTimers();
  log = captureConsole();
});

afterEach(async () => {
  await WebSocketFactory.instance?.disconnect();
  WebSocketFactory.instance = null;
  isConnected.set(false);
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('WebSocketFactory', () => {
  it('refuses getInstance before create', () => {
    expect(WebSocketFactory.isInitialized()).toBe(false);
    expect(() => WebSocketFactory.getInstance()).toThrow('WebSocketFactory not initialized. Call create() first.');
  });

  it('builds the browser transport for the backend URL and mirrors its state into isConnected', async () => {
    vi.stubGlobal('WebSocket', OpeningSocket);
    await WebSocketFactory.create();

    const service = WebSocketFactory.getInstance();
    expect(service).toBeInstanceOf(WebSocketServiceBrowser);
    expect(service.config.url).toBe('ws://localhost:8888');
    expect(get(isConnected)).toBe(true);
    expect(log.withFirst('[ws] create() url:')).toEqual([['ws://localhost:8888']]);
    const order = log.calls().map(([, first]) => first);
    expect(order.indexOf('[ws] selected service: WebSocketServiceBrowser')).toBeLessThan(order.indexOf('[ws] connect() begin'));
    expect(order.indexOf('[ws] connect() begin')).toBeLessThan(order.indexOf('[ws] connect() resolved'));

    await service.disconnect();
    expect(get(isConnected)).toBe(false);
  });

  it('resolves after a failed first attempt, with isConnected false', async () => {
    vi.stubGlobal('WebSocket', class {
      constructor() {
        throw new SyntaxError('bad URL');
      }
    });
    await WebSocketFactory.create();
    expect(WebSocketFactory.isInitialized()).toBe(true);
    expect(get(isConnected)).toBe(false);
    expect(log.withFirst('[ws] connect() resolved')).toHaveLength(1);
  });
});

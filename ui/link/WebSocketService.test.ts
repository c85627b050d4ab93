import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { encodeFrame } from './codec';
import { LOG_PAYLOAD_CHARS } from './logPayload';
import { FakeWebSocketService } from './testing/fakeConnection';
import { captureConsole, type ConsoleCapture } from './testing/consoleCapture';

let service: FakeWebSocketService;
let log: ConsoleCapture;

const pings = (): number => service.sent.filter(([type]) => type === 'ping').length;

beforeEach(() => {
  vi.useFakeTimers();
  log = captureConsole();
  service = new FakeWebSocketService();
});

afterEach(async () => {
  await service.disconnect();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('keep-alive and reconnection', () => {
  it('sends a ping every 1000 ms while connected', async () => {
    await service.connect();
    await vi.advanceTimersByTimeAsync(0);
    expect(pings()).toBe(1);
    await vi.advanceTimersByTimeAsync(999);
    expect(pings()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(pings()).toBe(2);
    await vi.advanceTimersByTimeAsync(3000);
    expect(pings()).toBe(5);
  });

  it('retries once per pass while the backend is down, and reconnects when it returns', async () => {
    service.acceptConnections = false;
    await service.connect();
    expect(service.isConnected).toBe(false);
    expect(log.withFirst('WebSocket connection error:')).toHaveLength(1);

    await vi.advanceTimersByTimeAsync(3000);
    expect(service.connectAttempts).toBe(1 + 4);
    expect(log.withFirst('WebSocket reconnection failed:')).toHaveLength(4);

    service.acceptConnections = true;
    await vi.advanceTimersByTimeAsync(1000);
    expect(service.isConnected).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(pings()).toBeGreaterThan(0);
  });

  it('reports exactly one false and one true across a backend restart', async () => {
    await service.connect();
    const seen: boolean[] = [];
    service.onConnectionChange((connected) => seen.push(connected));
    expect(seen).toEqual([true]);

    service.acceptConnections = false;
    service.setConnected(false);
    await vi.advanceTimersByTimeAsync(5000);
    service.acceptConnections = true;
    await vi.advanceTimersByTimeAsync(5000);

    expect(seen).toEqual([true, false, true]);
    expect(log.withFirst('[ws] connection state → disconnected')).toHaveLength(1);
  });

  it('warns and does nothing when connect is called while the loop runs', async () => {
    await service.connect();
    await service.connect();
    expect(log.withFirst('WebSocket already started')).toHaveLength(1);
    expect(service.connectAttempts).toBe(1);
  });

  it('stops the loop on disconnect and reports disconnected', async () => {
    await service.connect();
    await vi.advanceTimersByTimeAsync(0);
    await service.disconnect();
    expect(service.isConnected).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
    expect(log.withFirst('Keep alive stopped')).toHaveLength(1);
  });
});

describe('request time-outs', () => {
  beforeEach(() => service.setConnected(true));

  it('cancels only the oldest pending time-out of a type', async () => {
    const expired = vi.fn();
    service.on('lock', () => {});
    service.onTimeout('lock', expired);
    await service.send('lock', null, 2000);
    await vi.advanceTimersByTimeAsync(500);
    await service.send('lock', null, 2000);
    await vi.advanceTimersByTimeAsync(500);
    service.receive('lock');

    await vi.advanceTimersByTimeAsync(1400);
    expect(expired).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(100);
    expect(expired).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(expired).toHaveBeenCalledTimes(1);
  });

  it.each([
    { incoming: ['lock', null], cancels: true },
    { incoming: ['lock', { anything: 1 }], cancels: true },
    { incoming: ['error', { event: 'lock', error: 'LOCK_ALREADY_LOCKED' }], cancels: true },
    { incoming: ['error', { event: 'unlock', error: 'x' }], cancels: false },
    { incoming: ['error', { error: 'no event' }], cancels: false },
    { incoming: ['error', 'lock'], cancels: false },
    { incoming: ['unlock', null], cancels: false }
  ] as const)('$incoming.0 $incoming.1 cancels the "lock" time-out: $cancels', async ({ incoming, cancels }) => {
    const expired = vi.fn();
    service.on('lock', () => {});
    service.onTimeout('lock', expired);
    await service.send('lock', null, 2000);
    service.receive(incoming[0], incoming[1]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(expired).toHaveBeenCalledTimes(cancels ? 0 : 1);
  });

  it('starts no timer for a type that never had an "on" handler', async () => {
    const expired = vi.fn();
    service.onTimeout('lock', expired);
    await service.send('lock', null, 2000);
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(5000);
    expect(expired).not.toHaveBeenCalled();
  });

  it('keeps a late answer for the handlers after the time-out ran', async () => {
    const answers = vi.fn();
    const expired = vi.fn();
    service.on('lock', answers);
    service.onTimeout('lock', expired);
    await service.send('lock', null, 2000);
    await vi.advanceTimersByTimeAsync(2000);
    service.receive('lock', 'late');
    expect(expired).toHaveBeenCalledTimes(1);
    expect(answers).toHaveBeenCalledWith('lock', 'late');
  });
});

describe('dispatch', () => {
  it('calls the handlers of a type in registration order, and a remover takes one out', () => {
    const calls: string[] = [];
    service.on('config', () => calls.push('first'));
    const remove = service.on('config', () => calls.push('second'));
    service.on('config', () => calls.push('third'));
    service.on('ready', () => calls.push('other type'));
    service.receive('config', { a: 1 });
    remove();
    service.receive('config');
    expect(calls).toEqual(['first', 'second', 'third', 'first', 'third']);
  });

  it('does not call a handler that an earlier handler removed during the dispatch', () => {
    const later = vi.fn();
    let removeLater = (): void => {};
    service.on('config', () => removeLater());
    removeLater = service.on('config', later);
    service.receive('config');
    expect(later).not.toHaveBeenCalled();
  });

  it('stops the dispatch of a message at a handler that throws', () => {
    const after = vi.fn();
    service.on('config', () => {
      throw new Error('broken handler');
    });
    service.on('config', after);
    expect(() => service.receive('config')).toThrow('broken handler');
    expect(after).not.toHaveBeenCalled();
  });

  it.each([
    { payload: { event: 'lock', error: 'UNLOCK_NOT_LOCKER' }, expected: ['UNLOCK_NOT_LOCKER'] },
    { payload: { event: 'lock', error: 42 }, expected: ['42'] },
    { payload: { event: 'lock', error: '' }, expected: ['Unknown error'] },
    { payload: { event: 'lock' }, expected: ['Unknown error'] },
    { payload: { event: 'unlock', error: 'x' }, expected: [] },
    { payload: null, expected: [] },
    { payload: ['lock', 'x'], expected: [] }
  ])('onError("lock") for an error payload $payload gets $expected', ({ payload, expected }) => {
    const errors: string[] = [];
    service.onError('lock', (error) => errors.push(error));
    service.receive('error', payload);
    expect(errors).toEqual(expected);
  });

  it('hands a station error text longer than the log limit to its callers cut, and one at the limit whole', () => {
    const errors: string[] = [];
    service.onError('lock', (error) => errors.push(error));
    service.receive('error', { event: 'lock', error: 'x'.repeat(LOG_PAYLOAD_CHARS + 1) });
    service.receive('error', { event: 'lock', error: 'y'.repeat(LOG_PAYLOAD_CHARS) });
    expect(errors).toEqual([`${'x'.repeat(LOG_PAYLOAD_CHARS)}…`, 'y'.repeat(LOG_PAYLOAD_CHARS)]);
  });

  it('keeps other observers informed when one of them throws', () => {
    const seen: boolean[] = [];
    service.onConnectionChange((connected) => {
      if (connected) throw new Error('observer bug');
    });
    service.onConnectionChange((connected) => seen.push(connected));
    service.setConnected(true);
    expect(seen).toEqual([false, true]);
    expect(log.withFirst('[ws] connection observer failed:')).toHaveLength(1);
  });
});

describe('sending and logging', () => {
  it('fails at once with "WebSocket not connected" and logs nothing while disconnected', async () => {
    await expect(service.send('config')).rejects.toThrow('WebSocket not connected');
    expect(log.calls()).toEqual([]);
  });

  it('rejects a payload that cannot be encoded, with both log lines', async () => {
    service.setConnected(true);
    await expect(service.send('user_input', { field: () => 1 })).rejects.toThrow(
      'Failed to encode MessagePack: Unrecognized object: [object Function]'
    );
    expect(log.withFirst('MessagePack encode error:')).toHaveLength(1);
    expect(log.withFirst('Error sending message:')).toHaveLength(1);
    expect(service.sent).toEqual([]);
  });

  it('logs both directions except the quiet types', async () => {
    service.setConnected(true);
    await service.send('ping');
    await service.send('config');
    await service.send('product_type', 'Typ A');
    service.receive('pong');
    service.receive('image_datas', [{ perspective: 0 }]);
    service.receive('is_online', true);
    service.receive('info_text', { text: 'Bereit' });
    await service.disconnect();

    const lines = log.calls().map(([, first, second]) => [first, second]);
    const stamp = '\\d\\d\\.\\d\\d\\.\\d{4} - \\d\\d:\\d\\d:\\d\\d\\.\\d{3}';
    expect(lines).toEqual([
      ['[ws] connection state → connected', undefined],
      ['[ws] → config', ''],
      ['[ws] → product_type', 'Typ A'],
      // Received lines are written together, each with the time its message arrived.
      [expect.stringMatching(new RegExp(`^${stamp} \\[ws\\] ← is_online true\\n${stamp} \\[ws\\] ← info_text \\{"text":"Bereit"\\}$`)), undefined],
      ['[ws] connection state → disconnected', undefined]
    ]);
    expect(log.text()).not.toMatch(/ping|pong|image_datas/);
  });

  it('logs a received message with a value of megabytes cut to a few KB, naming its size', async () => {
    const frame = encodeFrame('recording_state', { modus: 'default', state: 'ready', message: 'x'.repeat(8 << 20) });
    service.handleMessage(frame);
    await service.disconnect();

    const [[, shown]] = log.calls().filter(([, line]) => String(line).includes('[ws] ← recording_state'));
    expect(String(shown).length).toBeLessThan(5000);
    expect(String(shown)).toMatch(new RegExp(`\\[ws\\] ← recording_state \\{"modus":"default","state":"ready","message":"x+… ${frame.byteLength} bytes$`));
  });

  it('writes a flood of received lines in pieces, and a line waits for no more than the next keep-alive pass', async () => {
    service.setConnected(true);
    for (let i = 0; i < 250; i += 1) service.receive('is_online', true);
    const written = () => log.calls().filter(([, line]) => String(line).includes('[ws] ← is_online'));
    expect(written().map(([, text]) => String(text).split('\n').length)).toEqual([100, 100]);

    await service.connect();
    await vi.advanceTimersByTimeAsync(1000);
    expect(written().map(([, text]) => String(text).split('\n').length)).toEqual([100, 100, 50]);
  });

  it('sends the unlock password but never writes it to the log', async () => {
    const password = 'Geheim-7319';
    service.on('unlock', () => {});
    service.onTimeout('unlock', () => {});
    service.setConnected(true);
    await service.send('unlock', password, 3000);
    await vi.advanceTimersByTimeAsync(3000);

    expect(service.sent).toEqual([['unlock', password]]);
    expect(log.withFirst('[ws] → unlock')).toEqual([['***']]);
    expect(log.text()).not.toContain(password);
  });
});

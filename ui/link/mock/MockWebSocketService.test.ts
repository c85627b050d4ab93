import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfigStore, currentProductType } from '../../state/configStore';
import { changingProductTypeMessage, isChangingProductType, ProductTypeChangeStore } from '../../state/productTypeChangeStore';
import { MockWebSocketService } from './MockWebSocketService';
import { mockUiTexts } from './mockTexts';
import type { ConfigRecord, ImageRecord, RecordingStatePayload } from '../protocol';
import { captureConsole, type ConsoleCapture } from '../testing/consoleCapture';
import { WebSocketFactory } from '../WebSocketFactory';
import { WebSocketServiceBrowser } from '../WebSocketServiceBrowser';

const SAMPLE = new Uint8Array([0xff, 0xd8, 0xff, 0xd9]);

let log: ConsoleCapture;
let mock: MockWebSocketService;
let makeImage: ReturnType<typeof vi.fn<() => Promise<Uint8Array>>>;

/** Every message the mock delivered to its handlers, with the fake clock's time. */
function record(types: string[]): Array<{ at: number; type: string; payload: unknown }> {
  const seen: Array<{ at: number; type: string; payload: unknown }> = [];
  for (const type of types) mock.on(type, (_type, payload) => seen.push({ at: Date.now(), type, payload }));
  return seen;
}

async function connected(): Promise<void> {
  const connecting = mock.connect();
  await vi.advanceTimersByTimeAsync(500);
  await connecting;
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  log = captureConsole();
  makeImage = vi.fn(async () => SAMPLE);
  mock = new MockWebSocketService({ url: 'ws://localhost:8888/MOCK' }, makeImage);
});

afterEach(async () => {
  await mock.disconnect();
  WebSocketFactory.instance = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('MockWebSocketService', () => {
  it('is what the factory selects for a MOCK URL, and only then', () => {
    expect(WebSocketFactory._selectService({ url: 'ws://localhost:8888/MOCK' })).toBeInstanceOf(MockWebSocketService);
    expect(log.calls().some(([, first]) => first === '[ws] selected service: MockWebSocketService')).toBe(true);
    expect(WebSocketFactory._selectService({ url: 'ws://localhost:8888' })).toBeInstanceOf(WebSocketServiceBrowser);
  });

  it('connects after 500 ms and sends the sample configuration 100 ms later', async () => {
    const seen = record(['config']);
    const states: boolean[] = [];
    mock.onConnectionChange((state) => states.push(state));
    const connecting = mock.connect();
    await vi.advanceTimersByTimeAsync(499);
    expect(mock.isConnected).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await connecting;
    expect(states).toEqual([false, true]);
    expect(log.calls().map(([, first]) => first)).toEqual(expect.arrayContaining(['[MOCK] Connecting to mock WebSocket...', '[MOCK] Connected to mock WebSocket']));

    await vi.advanceTimersByTimeAsync(100);
    expect(seen).toHaveLength(1);
    expect(seen[0].at).toBe(600);
    const config = seen[0].payload as ConfigRecord;
    expect(config.ui_texts).toEqual(mockUiTexts);
    expect(Object.keys(config.ui_texts!)).toHaveLength(50);
    expect(config).toMatchObject({
      framework_version: '1.0.0',
      device_name: 'mock-device',
      product_types: ['MockProduct', 'MockProduct2', 'MockProduct3'],
      current_product_type: null,
      is_inferred_product_type: false,
      user_input_field_config: {},
      grid_layout: { columns: 2, rows: [[0, 1], [2, 3]], slice_counts: { 0: 1, 1: 1, 2: 1, 3: 1 } },
      password_required: false,
      is_locked: true,
      has_updates: false,
      model_updated_at: null,
      recording_state: { modus: 'default', state: 'ready', station: null }
    });
    expect(config).not.toHaveProperty('image_port');
    expect(config).not.toHaveProperty('server_started_at');
    expect(log.withFirst('[MOCK] Sending config:')).toHaveLength(1);
  });

  it('answers config and ping after 100 ms through the normal frame handling', async () => {
    await connected();
    const seen = record(['config', 'pong']);
    await mock.send('config');
    await vi.advanceTimersByTimeAsync(100);
    expect(seen.map((m) => m.type)).toContain('config');
    expect(seen.some((m) => m.type === 'pong')).toBe(true);
    // Written by the next keep-alive pass at the latest.
    await vi.advanceTimersByTimeAsync(1000);
    expect(log.calls().some(([, first]) => typeof first === 'string' && first.includes('[ws] ← config {'))).toBe(true);
  });

  it('changes the product type: busy message at once, the new type after 1.5 s', async () => {
    WebSocketFactory.instance = mock;
    const config = new ConfigStore();
    const change = new ProductTypeChangeStore();
    config.init();
    change.init();
    await connected();

    await mock.send('product_type', 'MockProduct2', 5000);
    await vi.advanceTimersByTimeAsync(50);
    expect(get(isChangingProductType)).toBe(true);
    expect(get(changingProductTypeMessage)).toBe('Changing product type to MockProduct2, please wait...');
    await vi.advanceTimersByTimeAsync(1449);
    expect(get(currentProductType)).toBe(null);
    await vi.advanceTimersByTimeAsync(1);
    expect(get(currentProductType)).toBe('MockProduct2');
    expect(get(isChangingProductType)).toBe(false);
    change.cleanup();
    config.cleanup();
  });

  it('answers nothing else and starts no time-out, so such requests stay pending', async () => {
    await connected();
    const requests = ['lock', 'unlock', 'user_input', 'toggle_output_handler', 'confirm_loop_setup_error', 'check_updates', 'update', 'restart_application'];
    const answers = record([...requests, 'error']);
    const timedOut: string[] = [];
    for (const type of requests) mock.onTimeout(type, () => timedOut.push(type));
    for (const type of requests) await expect(mock.send(type, type === 'unlock' ? 'secret' : null, 2000)).resolves.toBeUndefined();
    await vi.advanceTimersByTimeAsync(30000);
    expect(answers).toEqual([]);
    expect(timedOut).toEqual([]);
    expect(log.withFirst('[MOCK] Sent:')).toContainEqual(['unlock', '***']);
    expect(log.text()).not.toContain('secret');
  });

  it('cycles the recording states with their durations', async () => {
    const seen = record(['recording_state']);
    await connected();
    await vi.advanceTimersByTimeAsync(4000 + 4 * 4000 + 3 * 14000);
    const steps = seen.map(({ at, payload }) => {
      const state = payload as RecordingStatePayload;
      return [at - 500, state.state, state.station];
    });
    expect(steps).toEqual([
      [0, 'ready', null],
      [4000, 'recording', 1],
      [8000, 'preparing', 1],
      [22000, 'recording', 2],
      [26000, 'preparing', 2],
      [40000, 'recording', 3],
      [44000, 'preparing', 3],
      [58000, 'recording', 4],
      [62000, 'ready', null]
    ]);
    const preparing = seen[2].payload as RecordingStatePayload;
    expect(preparing.message).toBe('Die Aufnahmen für Station 1 wurden verarbeitet. Bitte bereiten Sie die nächste Station vor.');
    expect(mock.mockRecordingState).toMatchObject({ state: 'ready', station: null });
  });

  it('sends a batch of four images 1 s after the start and every 3 s, with the sample image made once', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.8);
    const seen = record(['image_datas']);
    await connected();
    await vi.advanceTimersByTimeAsync(7000);
    expect(seen.map((m) => m.at - 500)).toEqual([1000, 3000, 6000]);
    expect(makeImage).toHaveBeenCalledTimes(1);
    const records = seen[0].payload as ImageRecord[];
    expect(records.map((r) => r.perspective)).toEqual([0, 1, 2, 3]);
    expect(records.map((r) => r.annotations![0].label)).toEqual(['DISCOLORATION', 'OK', 'OK', 'OK']);
    expect(records[0]).toMatchObject({
      index: 0,
      serial_number: 'SN800000',
      product_type: 'MockProduct',
      is_model_error: false,
      image: SAMPLE,
      annotations: [{ type: 'polygon', coordinates: [{ x: 100, y: 100 }, { x: 200, y: 100 }, { x: 200, y: 200 }, { x: 100, y: 200 }], meta: { area: 10000 } }]
    });
    expect(records[1].annotations![0]).toMatchObject({ type: null, coordinates: null, meta: { area: 0 } });
    expect(log.withFirst('[MOCK] Sending image_datas:')[0]).toEqual(['SN800000', 'perspectives:', 4, 'hasDefect:', true]);
  });

  it('keeps sending batches when the sample image cannot be made, and logs why', async () => {
    makeImage.mockRejectedValue(new Error('Failed to get canvas context'));
    const seen = record(['image_datas']);
    await connected();
    await vi.advanceTimersByTimeAsync(1000);
    expect((seen[0].payload as ImageRecord[])[0].image).toBe(null);
    expect(log.withFirst('[MOCK] Failed to create sample image:')).toHaveLength(1);
  });

  it('flips the online state now and then and answers is_online with it', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.05);
    const seen = record(['is_online']);
    await connected();
    await vi.advanceTimersByTimeAsync(15000);
    expect(log.withFirst('[MOCK] Internet status changed to:')).toEqual([['Offline']]);
    await mock.send('is_online');
    await vi.advanceTimersByTimeAsync(100);
    expect(seen.map((m) => m.payload)).toEqual([false]);
  });

  it('disconnect stops every timer and reports disconnected', async () => {
    const seen = record(['image_datas', 'recording_state', 'product_type']);
    await connected();
    await mock.send('product_type', 'MockProduct3');
    await mock.disconnect();
    expect(mock.isConnected).toBe(false);
    expect(log.calls().some(([, first]) => first === '[MOCK] Disconnecting from mock WebSocket...')).toBe(true);
    const before = seen.length;
    await vi.advanceTimersByTimeAsync(60000);
    expect(seen).toHaveLength(before);
    expect(vi.getTimerCount()).toBe(0);
  });
});

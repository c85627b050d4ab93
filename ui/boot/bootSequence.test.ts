import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isConnected } from '../link/connectionState';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { ConfigStore, isConfigLoaded, productTypes } from '../state/configStore';
import { BootSequence } from './bootSequence';
import { backendRestartCount, StoreFactory } from './storeFactory';

/** Every console line, with its level, as one text per call. */
let lines: string[];
let fake: FakeWebSocketService | null;
let keyTarget: EventTarget;
let keyHandler: ReturnType<typeof vi.fn>;

function newBoot(options: { reachable?: boolean; connection?: boolean } = {}): BootSequence {
  const { reachable = true, connection = true } = options;
  return new BootSequence({
    storeFactory: new StoreFactory([ConfigStore]),
    keyHandler,
    keyTarget,
    describeEnvironment: () => ['[startup] env one', '[startup] env two'],
    createConnection: async () => {
      if (connection) fake = installFakeConnection({ connected: reachable });
    }
  });
}

const configRequests = () => (fake ? fake.sentTypes().filter((type) => type === 'config').length : 0);
const warnings = () => lines.filter((line) => line.startsWith('warn [ws] config not loaded'));

beforeEach(() => {
  vi.useFakeTimers();
  lines = [];
  fake = null;
  keyTarget = new EventTarget();
  keyHandler = vi.fn();
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      lines.push(`${level} ${args.map(String).join(' ')}`);
    });
  }
});

afterEach(() => {
  resetFakeConnection();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('boot', () => {
  let boot: BootSequence;
  afterEach(() => boot.destroy());

  it('with a reachable backend: logs in order, starts the services, then asks exactly once for config', async () => {
    boot = newBoot();
    await boot.mount();
    expect(lines.filter((line) => line.includes('[startup]') || line.includes('[ws] connection change'))).toEqual([
      'log [startup] +layout onMount: app boot',
      'log [startup] env one',
      'log [startup] env two',
      'log [startup] WebSocketFactory.create() begin',
      'log [startup] WebSocketFactory.create() done',
      'log [startup] StoreFactory.init() done',
      'log [ws] connection change: true'
    ]);
    expect(fake!.sentTypes()).toEqual(['config']);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fake!.sentTypes()).toEqual(['config']);

    fake!.receive('config', { product_types: ['A'] });
    expect(get(productTypes)).toEqual(['A']);
  });

  it('asks for config on every reconnection and counts generations', async () => {
    boot = newBoot({ reachable: false });
    await boot.mount();
    expect(configRequests()).toBe(0);
    fake!.setConnected(true);
    fake!.setConnected(false);
    fake!.setConnected(true);
    expect(configRequests()).toBe(2);
    expect(boot.connectionGeneration).toBe(4);
  });

  it('installs the key handler for its life', async () => {
    boot = newBoot();
    await boot.mount();
    keyTarget.dispatchEvent(new Event('keydown'));
    await boot.destroy();
    keyTarget.dispatchEvent(new Event('keydown'));
    expect(keyHandler).toHaveBeenCalledOnce();
  });

  it('without a connection logs both failures and goes on', async () => {
    boot = newBoot({ connection: false });
    await boot.mount();
    expect(lines).toContain(
      'error [startup] StoreFactory.init() failed: Error: WebSocketFactory not initialized. Call create() first.'
    );
    expect(lines.at(-1)).toBe('error [startup] WebSocket not initialized; cannot reach backend');
  });

  it('a failing create is logged and boot goes on', async () => {
    boot = new BootSequence({
      storeFactory: new StoreFactory([ConfigStore]),
      keyHandler,
      keyTarget,
      describeEnvironment: () => ['a', 'b'],
      createConnection: async () => {
        fake = installFakeConnection();
        throw new Error('boom');
      }
    });
    await boot.mount();
    expect(lines).toContain('error [startup] WebSocketFactory.create() failed: Error: boom');
    expect(lines).toContain('log [startup] StoreFactory.init() done');
    expect(configRequests()).toBe(1);
  });
});

describe('config requests after "ready"', () => {
  let boot: BootSequence;

  beforeEach(async () => {
    boot = newBoot();
    await boot.mount();
  });
  afterEach(() => boot.destroy());

  it('never answered: exactly ten requests a second apart, then the warning', async () => {
    fake!.receive('ready');
    const times: number[] = [];
    for (let t = 0; t <= 12000; t += 500) {
      if (t > 0) await vi.advanceTimersByTimeAsync(500);
      times.push(configRequests());
    }
    // One request at connect, then one at 0, 1000, ..., 9000 ms.
    expect(times.filter((_, i) => i % 2 === 0)).toEqual([2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11]);
    expect(warnings()).toEqual(['warn [ws] config not loaded after 10 attempts']);
  });

  it('stops at the next check once the config is loaded', async () => {
    fake!.receive('ready');
    await vi.advanceTimersByTimeAsync(2500);
    fake!.receive('config', {});
    await vi.advanceTimersByTimeAsync(20000);
    expect(configRequests()).toBe(1 + 3);
    expect(warnings()).toEqual([]);
  });

  it('sends at least once even when the config is already loaded', async () => {
    fake!.receive('config', {});
    fake!.receive('ready');
    await vi.advanceTimersByTimeAsync(20000);
    expect(configRequests()).toBe(2);
  });

  it('"ready" twice within a second: only the second loop goes on', async () => {
    fake!.receive('ready');
    await vi.advanceTimersByTimeAsync(500);
    fake!.receive('ready');
    await vi.advanceTimersByTimeAsync(30000);
    expect(configRequests()).toBe(1 + 1 + 10);
    expect(warnings()).toHaveLength(1);
  });

  it('a connection change supersedes a running loop', async () => {
    fake!.receive('ready');
    await vi.advanceTimersByTimeAsync(1500);
    fake!.setConnected(false);
    fake!.setConnected(true);
    await vi.advanceTimersByTimeAsync(20000);
    expect(configRequests()).toBe(1 + 2 + 1);
    expect(warnings()).toEqual([]);
  });

  it('gives up when a request cannot be sent', async () => {
    fake!.setConnected(false);
    fake!.receive('ready');
    await vi.advanceTimersByTimeAsync(20000);
    expect(lines).toContain(
      'warn [ws] config request failed, awaiting next reconnect: Error: WebSocket not connected'
    );
    expect(configRequests()).toBe(1);
  });
});

describe('backend restart', () => {
  it('resets the stores and asks for the configuration again without waiting for a ready', async () => {
    const boot = newBoot();
    await boot.mount();
    fake!.receive('config', { server_started_at: 'a', product_types: ['A'] });
    fake!.setConnected(false);
    fake!.setConnected(true);
    fake!.receive('config', { server_started_at: 'b', product_types: ['B'] });
    await vi.advanceTimersByTimeAsync(0);
    expect([get(backendRestartCount), get(isConfigLoaded), get(productTypes)]).toEqual([1, false, []]);
    expect(configRequests()).toBe(1 + 1 + 1);

    await vi.advanceTimersByTimeAsync(1000);
    expect(configRequests()).toBe(1 + 1 + 2);
    fake!.receive('config', { server_started_at: 'b', product_types: ['B'] });
    await vi.advanceTimersByTimeAsync(5000);
    expect([get(backendRestartCount), get(isConfigLoaded), get(productTypes)]).toEqual([1, true, ['B']]);
    expect(configRequests()).toBe(1 + 1 + 2);
    await boot.destroy();
  });
});

describe('teardown', () => {
  it('stops the loops and timers, cleans up the services and disconnects', async () => {
    const boot = newBoot();
    await boot.mount();
    fake!.receive('config', { server_started_at: 'a' });
    fake!.receive('ready');
    await boot.destroy();
    expect([get(isConnected), get(isConfigLoaded), vi.getTimerCount()]).toEqual([false, false, 0]);
    const sent = configRequests();
    fake!.setConnected(true);
    fake!.receive('ready');
    await vi.advanceTimersByTimeAsync(5000);
    expect(configRequests()).toBe(sent);
    expect(warnings()).toEqual([]);
  });

  it('logs a failing cleanup', async () => {
    const boot = newBoot();
    await boot.mount();
    vi.spyOn(fake!, 'disconnect').mockRejectedValue(new Error('stuck'));
    await boot.destroy();
    expect(lines).toContain('error Error during cleanup: Error: stuck');
  });
});

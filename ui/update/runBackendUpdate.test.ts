import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { ConfigStore } from '../state/configStore';
import { captureUpdateLog } from './testing/logCapture';
import { RECONNECT_TIMEOUT_MS, runBackendUpdate } from './runBackendUpdate';

const before = { framework_version: '2.0.0', model_updated_at: '2024-05-01T10:00:00Z', config_updated_at: 7 };

let connection: FakeWebSocketService;
let configStore: ConfigStore;
let log: string[];

function start(controller = new AbortController()) {
  const outcome: { value?: string } = {};
  runBackendUpdate(controller.signal).then(
    () => (outcome.value = 'success'),
    (failure: Error) => (outcome.value = failure.message)
  );
  return outcome;
}

/** Connection observers of the test bed itself: the fake connection's state mirror and the configuration store's. */
const OBSERVERS_AT_REST = 2;

/** The handlers and timers a run may leave behind: none once it has settled. */
function leftovers() {
  const registered = (connection as unknown as { messageCallbacks: Map<string, unknown[]> }).messageCallbacks;
  const observers = (connection as unknown as { statusCallbacks: unknown[] }).statusCallbacks;
  return { update: registered.get('update')?.length ?? 0, observers: observers.length, timers: vi.getTimerCount() };
}

beforeEach(() => {
  vi.useFakeTimers();
  log = captureUpdateLog();
  connection = installFakeConnection();
  configStore = new ConfigStore();
  configStore.init();
  connection.receive('config', before);
});

afterEach(() => {
  configStore.cleanup();
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const TAG = '[update-store] runBackendUpdate():';
const sending = `log: ${TAG} sending update command over WebSocket`;
const dropped = `log: ${TAG} WebSocket disconnected during update — waiting for reconnect`;
const back = `log: ${TAG} WebSocket reconnected — verifying update via config stamps`;
const success = `log: ${TAG} settling with success`;
const failedWith = (message: string) => `error: ${TAG} settling with error — ${message}`;

describe('runBackendUpdate without a dropped connection', () => {
  const baseline = { observers: OBSERVERS_AT_REST, update: 0 };

  it.each([
    [{ status: 'success' }, 'success', [sending, success]],
    [{ status: 'error', error: 'disk full' }, 'disk full', [sending, failedWith('disk full')]],
    [{ status: 'error' }, 'Backend update failed', [sending, failedWith('Backend update failed')]],
    [{ status: 'error', error: '' }, 'Backend update failed', [sending, failedWith('Backend update failed')]]
  ])('sends "update" and settles on the result %j', async (result, expected, lines) => {
    const outcome = start();
    await vi.advanceTimersByTimeAsync(0);
    expect(connection.sentTypes()).toEqual(['update']);
    connection.receive('update', { status: 'downloading' });
    connection.receive('update', 'not a record');
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBeUndefined();

    connection.receive('update', result);
    connection.receive('update', { status: 'success' });
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe(expected);
    expect(log).toEqual(lines);
    expect(leftovers()).toEqual({ ...baseline, timers: 0 });
  });

  it('waits without a limit while the connection stays up', async () => {
    const outcome = start();
    await vi.advanceTimersByTimeAsync(10 * RECONNECT_TIMEOUT_MS);
    expect(outcome.value).toBeUndefined();
  });

  it('fails with the send failure when "update" cannot be sent', async () => {
    connection.setConnected(false);
    const outcome = start();
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('WebSocket not connected');
    expect(log).toEqual([
      sending,
      `error: ${TAG} failed to send update command — WebSocket not connected`,
      failedWith('WebSocket not connected')
    ]);
    expect(leftovers()).toEqual({ ...baseline, timers: 0 });
  });

  it('fails with "Failed to start backend update" when the send failure is no error object', async () => {
    vi.spyOn(connection, 'send').mockRejectedValue('socket gone');
    const outcome = start();
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('Failed to start backend update');
  });

  it('settles with success at once on cancellation', async () => {
    const controller = new AbortController();
    const outcome = start(controller);
    connection.setConnected(false);
    controller.abort();
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('success');
    expect(log).toEqual([sending, dropped, success]);
    expect(leftovers()).toEqual({ ...baseline, timers: 0 });
  });
});

describe('runBackendUpdate across a dropped connection', () => {
  it.each([
    ['the model stamp changed', { ...before, model_updated_at: '2024-06-01T08:00:00Z' }, 'success'],
    ['the framework version changed', { ...before, framework_version: '2.1.0' }, 'success'],
    ['the configuration stamp changed', { ...before, config_updated_at: 8 }, 'success'],
    ['the stamps are the same', { ...before }, 'Backend reconnected but the update was not applied']
  ])('judges by the next configuration after reconnecting: %s', async (_name, next, expected) => {
    const outcome = start();
    await vi.advanceTimersByTimeAsync(0);
    connection.setConnected(false);
    connection.setConnected(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBeUndefined();

    connection.receive('config', next);
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe(expected);
    expect(log).toEqual([sending, dropped, back, expected === 'success' ? success : failedWith(expected)]);
    expect(leftovers()).toEqual({ observers: OBSERVERS_AT_REST, update: 0, timers: 0 });
  });

  it('compares structured stamps by content', async () => {
    connection.receive('config', { ...before, config_updated_at: { at: 7 } });
    const outcome = start();
    connection.setConnected(false);
    connection.setConnected(true);
    connection.receive('config', { ...before, config_updated_at: { at: 7 } });
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('Backend reconnected but the update was not applied');
  });

  it('judges at once on reconnecting when a configuration already came during the drop', async () => {
    const outcome = start();
    connection.setConnected(false);
    connection.receive('config', { ...before, model_updated_at: 1717228800 });
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBeUndefined();
    connection.setConnected(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('success');
  });

  it('does not count a configuration that came before the drop', async () => {
    const outcome = start();
    await vi.advanceTimersByTimeAsync(0);
    connection.receive('config', { ...before });
    connection.setConnected(false);
    connection.setConnected(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBeUndefined();
    connection.receive('config', { ...before, framework_version: '2.1.0' });
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('success');
  });

  it('fails 90 s after the first drop, however often the connection flaps meanwhile', async () => {
    const outcome = start();
    await vi.advanceTimersByTimeAsync(0);
    connection.setConnected(false);
    await vi.advanceTimersByTimeAsync(30000);
    connection.setConnected(true);
    connection.setConnected(false);
    await vi.advanceTimersByTimeAsync(30000);
    connection.setConnected(true);
    expect(vi.getTimerCount()).toBe(1);

    await vi.advanceTimersByTimeAsync(RECONNECT_TIMEOUT_MS - 60000 - 1);
    expect(outcome.value).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome.value).toBe('Timed out waiting for backend to reconnect after update');
    expect(log).toEqual([sending, dropped, back, failedWith('Timed out waiting for backend to reconnect after update')]);
    expect(leftovers()).toEqual({ observers: OBSERVERS_AT_REST, update: 0, timers: 0 });
  });

  it('still accepts a success result from the backend after the drop', async () => {
    const outcome = start();
    connection.setConnected(false);
    connection.setConnected(true);
    connection.receive('update', { status: 'success' });
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('success');
    expect(vi.getTimerCount()).toBe(0);
  });
});

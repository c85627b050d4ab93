import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { request, type RequestOutcome } from './request';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from './testing/fakeConnection';
import { captureConsole } from './testing/consoleCapture';

let connection: FakeWebSocketService;

/** Follows a promise without awaiting it: the outcome, or undefined while it is pending. */
const settledOf = (promise: Promise<RequestOutcome>) => {
  let outcome: RequestOutcome | undefined;
  void promise.then((value) => (outcome = value));
  return () => outcome;
};

beforeEach(() => {
  vi.useFakeTimers();
  captureConsole();
  connection = installFakeConnection();
});

afterEach(() => {
  resetFakeConnection();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('request', () => {
  it.each([
    {
      name: 'the answer',
      act: () => connection.receive('product_type', 'Typ B'),
      outcome: { kind: 'answer', payload: 'Typ B' }
    },
    {
      name: 'an error naming the type',
      act: () => connection.receive('error', { event: 'product_type', error: 'unknown type' }),
      outcome: { kind: 'error', error: 'unknown type' }
    },
    {
      name: 'the time-out',
      act: () => vi.advanceTimersByTimeAsync(5000),
      outcome: { kind: 'timeout' }
    }
  ])('settles on $name and leaves no handler behind', async ({ act, outcome }) => {
    const pending = request('product_type', 'Typ B', 5000);
    expect(connection.sent).toEqual([['product_type', 'Typ B']]);
    await act();
    await expect(pending).resolves.toEqual(outcome);

    const later = request('product_type', 'Typ C');
    connection.receive('product_type', 'Typ C');
    await expect(later).resolves.toEqual({ kind: 'answer', payload: 'Typ C' });
    expect(vi.getTimerCount()).toBe(0);
  });

  it('ignores errors of other request types', async () => {
    const pending = settledOf(request('lock', null, 2000));
    await vi.advanceTimersByTimeAsync(0);
    connection.receive('error', { event: 'unlock', error: 'UNLOCK_PASSWORD_INCORRECT' });
    await vi.advanceTimersByTimeAsync(0);
    expect(pending()).toBeUndefined();
  });

  it('reports a send that fails, without starting a timer', async () => {
    connection.setConnected(false);
    const outcome = await request('lock', null, 2000);
    expect(outcome).toMatchObject({ kind: 'sendFailed' });
    expect((outcome as { error: Error }).error.message).toBe('WebSocket not connected');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('reports a missing connection as a failed send', async () => {
    resetFakeConnection();
    const outcome = await request('config');
    expect(outcome).toMatchObject({ kind: 'sendFailed' });
  });

  describe('two requests of one type in flight', () => {
    // The connection binds each time-out to the type's oldest time-out handler at send time, so the
    // second request's timer calls the first request's handler.
    it('times out each request when its own time-out passes', async () => {
      const first = settledOf(request('lock', null, 2000));
      await vi.advanceTimersByTimeAsync(500);
      const second = settledOf(request('lock', null, 2000));
      await vi.advanceTimersByTimeAsync(1500);
      expect([first(), second()]).toEqual([{ kind: 'timeout' }, undefined]);
      await vi.advanceTimersByTimeAsync(500);
      expect(second()).toEqual({ kind: 'timeout' });
    });

    it('lets a request without a time-out wait while a later one times out', async () => {
      const untimed = settledOf(request('lock'));
      await vi.advanceTimersByTimeAsync(500);
      const timed = settledOf(request('lock', null, 2000));
      await vi.advanceTimersByTimeAsync(2000);
      expect([untimed(), timed()]).toEqual([undefined, { kind: 'timeout' }]);
      connection.receive('lock', 'locked');
      await vi.advanceTimersByTimeAsync(0);
      expect(untimed()).toEqual({ kind: 'answer', payload: 'locked' });
    });

    it('keeps the timer left over by a shared answer from cutting a later request short', async () => {
      const first = settledOf(request('lock', null, 2000));
      await vi.advanceTimersByTimeAsync(500);
      const second = settledOf(request('lock', null, 2000));
      await vi.advanceTimersByTimeAsync(500);
      connection.receive('lock', 'locked');
      await vi.advanceTimersByTimeAsync(0);
      expect([first(), second()]).toEqual([
        { kind: 'answer', payload: 'locked' },
        { kind: 'answer', payload: 'locked' }
      ]);

      await vi.advanceTimersByTimeAsync(500);
      const later = settledOf(request('lock', null, 2000));
      await vi.advanceTimersByTimeAsync(1000);
      expect(later()).toBeUndefined();
      await vi.advanceTimersByTimeAsync(1000);
      expect(later()).toEqual({ kind: 'timeout' });
    });
  });
});

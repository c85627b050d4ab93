import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../../link/testing/fakeConnection';
import { LockStore, UNLOCK_TIMEOUT_MS } from '../../state/lockStore';
import { createUnlockOwner, type UnlockOwner } from './unlockOwner';

let ws: FakeWebSocketService;
let store: LockStore;
let owner: UnlockOwner;
let closes: number;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  ws = installFakeConnection();
  store = new LockStore();
  store.init();
  ws.receive('config', { is_locked: true, password_required: true });
  closes = 0;
  owner = createUnlockOwner(() => (closes += 1));
});

afterEach(() => {
  owner.stop();
  store.cleanup();
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

/** An attempt that the backend does not answer in time. */
async function timedOutAttempt(): Promise<void> {
  const attempt = owner.confirm('quorin');
  await vi.advanceTimersByTimeAsync(UNLOCK_TIMEOUT_MS);
  await attempt;
}

it('closes on the answer in time', async () => {
  const attempt = owner.confirm('quorin');
  ws.receive('unlock');
  await attempt;
  expect(closes).toBe(1);
});

it.each([
  ['an "unlock" message', () => ws.receive('unlock')],
  ['a configuration that says unlocked', () => ws.receive('config', { is_locked: false, password_required: true })]
])('an attempt answered after its time-out closes once the station is unlocked: %s', async (_name, unlockLate) => {
  await timedOutAttempt();
  expect(closes).toBe(0);
  unlockLate();
  ws.receive('lock');
  ws.receive('unlock');
  expect(closes).toBe(1);
});

it.each([
  ['the dialog was cancelled', () => owner.stop()],
  ['a newer attempt was refused', async () => {
    const attempt = owner.confirm('falsch');
    ws.receive('error', { event: 'unlock', error: 'UNLOCK_PASSWORD_INCORRECT' });
    await attempt;
  }]
])('a late unlock closes nothing once %s', async (_name, then) => {
  await timedOutAttempt();
  await then();
  ws.receive('unlock');
  expect(closes).toBe(0);
});

it('an unlock after a refused attempt is not its answer: the dialog stays', async () => {
  const attempt = owner.confirm('falsch');
  ws.receive('error', { event: 'unlock', error: 'UNLOCK_PASSWORD_INCORRECT' });
  await attempt;
  ws.receive('unlock');
  expect(closes).toBe(0);
});

it('an attempt cancelled while it waits does not close on its late outcome', async () => {
  const attempt = owner.confirm('quorin');
  owner.stop();
  await vi.advanceTimersByTimeAsync(UNLOCK_TIMEOUT_MS);
  await attempt;
  ws.receive('unlock');
  expect(closes).toBe(0);
});

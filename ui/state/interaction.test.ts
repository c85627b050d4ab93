import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection } from '../link/testing/fakeConnection';
import { signalUserInteraction, trackUserInteraction } from './interaction';

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  resetFakeConnection();
  vi.restoreAllMocks();
});

describe('signalUserInteraction', () => {
  it('does nothing and logs nothing before the connection exists', async () => {
    const log = vi.mocked(console.log);
    await signalUserInteraction('user_interaction_started');
    expect(log).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });

  it('sends the type without payload, and only warns when the send fails', async () => {
    const fake = installFakeConnection();
    await signalUserInteraction('user_interaction_started');
    expect(fake.sent).toEqual([['user_interaction_started', null]]);

    fake.setConnected(false);
    await expect(signalUserInteraction('user_interaction_ended')).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('Failed to send user_interaction_ended: WebSocket not connected');
  });

  it('signals a tracked dialog only on changes, starting from closed', async () => {
    const fake = installFakeConnection();
    const track = trackUserInteraction();
    for (const open of [false, true, true, false, false, true]) track(open);
    await Promise.resolve();
    expect(fake.sentTypes()).toEqual(['user_interaction_started', 'user_interaction_ended', 'user_interaction_started']);
  });
});

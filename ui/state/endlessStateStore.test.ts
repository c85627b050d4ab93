import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { EndlessStateStore, endlessState, endlessStateMessage } from './endlessStateStore';

let ws: FakeWebSocketService;
let store: EndlessStateStore;
let shown: Array<string | null>;
let stopWatching: () => void;

const report = (state: string, message?: string) => ws.receive('recording_state', { modus: 'endless', state, message });
const current = () => [get(endlessState), get(endlessStateMessage)];

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  ws = installFakeConnection();
  store = new EndlessStateStore();
  store.init();
  shown = [];
  stopWatching = endlessState.subscribe((s) => shown.push(s));
});

afterEach(() => {
  stopWatching();
  store.cleanup();
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('EndlessStateStore debounce', () => {
  it('shows "recording" after one quiet second, without its message', async () => {
    report('recording', 'Aufnahme läuft');
    await vi.advanceTimersByTimeAsync(999);
    expect(current()).toEqual([null, null]);
    await vi.advanceTimersByTimeAsync(1);
    expect(current()).toEqual(['recording', null]);
  });

  it('shows any other state at once and drops a pending "idle"', async () => {
    report('idle');
    await vi.advanceTimersByTimeAsync(400);
    report('setup_error', 'Kamera fehlt');
    expect(current()).toEqual(['setup_error', 'Kamera fehlt']);
    await vi.advanceTimersByTimeAsync(5000);
    expect(shown).toEqual([null, 'setup_error']);
  });

  it('lets only the last of quick idle/recording changes through', async () => {
    report('idle');
    await vi.advanceTimersByTimeAsync(500);
    report('recording');
    await vi.advanceTimersByTimeAsync(999);
    expect(get(endlessState)).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(shown).toEqual([null, 'recording']);
  });

  it('cancels a pending change when config brings the state', async () => {
    report('idle');
    ws.receive('config', { endless_state: { state: 'dont_record', message: 'Keine Aufnahme' } });
    expect(current()).toEqual(['dont_record', 'Keine Aufnahme']);
    await vi.advanceTimersByTimeAsync(2000);
    expect(shown).toEqual([null, 'dont_record']);
    ws.receive('config', { endless_state: { state: 'missing_images' } });
    expect(current()).toEqual(['missing_images', null]);
  });

  it('cancels a pending change on cleanup', async () => {
    report('recording');
    store.cleanup();
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(2000);
    expect(current()).toEqual([null, null]);
  });
});

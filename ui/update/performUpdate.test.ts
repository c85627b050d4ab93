import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { ConfigStore } from '../state/configStore';
import { installFakeHostBridge, removeFakeHostBridge, type FakeChannelSender, type FakeHostBridge } from './testing/fakeHostBridge';
import { captureUpdateLog } from './testing/logCapture';
import { cancelUpdate, performUpdate } from './performUpdate';
import { STALL_TIMEOUT_MS } from './stallGuard';
import {
  downloadProgress,
  hasBackendUpdate,
  hasHostUpdate,
  isUpdating,
  noProgress,
  resetUpdateState,
  updateError,
  updatePhase,
  type UpdatePhase
} from './updateState';

const offer = { available: true, rid: 1, currentVersion: '43.7.0', version: '43.8.0' };
const stamps = { framework_version: '2.0.0', model_updated_at: '2024-05-01T10:00:00Z' };

let connection: FakeWebSocketService;
let configStore: ConfigStore;
let host: FakeHostBridge;
let log: string[];
let phases: UpdatePhase[];
let stopPhases: () => void;
/** The host's end of the running download and the way to finish it. */
let download: { channel: FakeChannelSender; finish: () => void; fail: (message: string) => void } | null;

function hostWith(answers: unknown[]) {
  host.handle('plugin:app|version', () => '43.7.0');
  host.handle('updater_env_info', () => 'APPIMAGE=/opt/quorin.AppImage');
  host.handle('plugin:updater|check', () => (answers.length > 1 ? answers.shift() : answers[0]));
  host.handle(
    'plugin:updater|download_and_install',
    (args) =>
      new Promise<void>((resolve, reject) => {
        download = { channel: host.channel(args.onEvent), finish: resolve, fail: (message) => reject(new Error(message)) };
      })
  );
  host.handle('plugin:process|restart', () => null);
}

function run(backend: boolean, hostUpdate: boolean) {
  hasBackendUpdate.set(backend);
  hasHostUpdate.set(hostUpdate);
  log.length = 0;
  const finished = { value: false };
  void performUpdate().then(() => (finished.value = true));
  return finished;
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const restarts = () => host.callsOf('plugin:process|restart').length;

beforeEach(() => {
  vi.useFakeTimers();
  log = captureUpdateLog();
  connection = installFakeConnection();
  configStore = new ConfigStore();
  configStore.init();
  connection.receive('config', stamps);
  host = installFakeHostBridge();
  hostWith([offer]);
  download = null;
  phases = [];
  stopPhases = updatePhase.subscribe((phase) => phases.push(phase));
});

afterEach(async () => {
  cancelUpdate();
  await settle();
  stopPhases();
  resetUpdateState();
  configStore.cleanup();
  removeFakeHostBridge();
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('performUpdate, successful runs', () => {
  it('updates the backend, then installs the terminal and restarts', async () => {
    const finished = run(true, true);
    await settle();
    expect(get(isUpdating)).toBe(true);
    expect(connection.sentTypes()).toEqual(['update']);
    connection.receive('update', { status: 'success' });
    await settle();
    expect(get(hasBackendUpdate)).toBe(false);

    download!.channel.send({ event: 'Started', data: { contentLength: 2048 } });
    download!.channel.send({ event: 'Progress', data: { chunkLength: 2048 } });
    expect(get(downloadProgress)).toEqual({ downloaded: 2048, contentLength: 2048 });
    download!.channel.send({ event: 'Finished' });
    download!.finish();
    await settle();

    expect(phases).toEqual(['idle', 'backend', 'checking', 'downloading', 'restarting']);
    expect(finished.value).toBe(true);
    expect(restarts()).toBe(1);
    expect([get(hasHostUpdate), get(isUpdating), get(updateError)]).toEqual([false, false, null]);
    expect(log.filter((line) => line.startsWith('log: [update-store]') || line.startsWith('error: [update-store]'))).toEqual([
      'log: [update-store] performUpdate(): starting — backend=true host=true',
      'log: [update-store] performUpdateBackend(): phase=backend',
      'log: [update-store] runBackendUpdate(): sending update command over WebSocket',
      'log: [update-store] runBackendUpdate(): settling with success',
      'log: [update-store] performUpdateBackend(): complete',
      'log: [update-store] performUpdateHost(): phase=checking',
      'log: [update-store] performUpdateHost(): phase=downloading — v43.8.0',
      'log: [update-store] performUpdateHost(): phase=restarting'
    ]);
  });

  it.each([
    ['a backend that answers success, no terminal update', true, { status: 'success' }],
    ['a backend that comes back with new stamps, no terminal update', true, 'reconnect']
  ])('%s ends in "done"', async (_name, backend, answer) => {
    run(backend, false);
    await settle();
    if (answer === 'reconnect') {
      connection.setConnected(false);
      connection.setConnected(true);
      connection.receive('config', { ...stamps, model_updated_at: '2024-06-01T08:00:00Z' });
    } else connection.receive('update', answer);
    await settle();
    expect(phases).toEqual(['idle', 'backend', 'done']);
    expect(get(hasBackendUpdate)).toBe(false);
    expect(host.calls).toEqual([]);
  });

  it('goes straight to "done" with neither flag, asking nobody', async () => {
    const finished = run(false, false);
    await settle();
    expect(phases).toEqual(['idle', 'done']);
    expect(finished.value).toBe(true);
    expect(connection.sentTypes()).toEqual([]);
    expect(host.calls).toEqual([]);
    expect(log).toEqual(['log: [update-store] performUpdate(): starting — backend=false host=false']);
  });

  it('ends in "done" without a restart when the terminal update was withdrawn', async () => {
    hostWith([null]);
    run(false, true);
    await settle();
    expect(phases).toEqual(['idle', 'checking', 'done']);
    expect(get(hasHostUpdate)).toBe(false);
    expect(restarts()).toBe(0);
    expect(log).toContain('log: [update-store] performUpdateHost(): no Host update found — done');
  });

  it('ignores a second call while a run is going', async () => {
    run(true, false);
    await settle();
    log.length = 0;
    await performUpdate();
    expect(log).toEqual(['log: [update-store] performUpdate(): already updating, ignoring call']);
    expect(connection.sentTypes()).toEqual(['update']);
  });
});

describe('performUpdate, failures', () => {
  interface Case {
    backend?: boolean;
    terminal?: boolean;
    setup?: () => void;
    act: () => Promise<unknown> | void;
    /** What the operator reads. */
    text: string;
    /** The English detail in the log, where it is not the text shown. */
    logged?: string;
  }
  const dropAndReturn = () => {
    connection.setConnected(false);
    connection.setConnected(true);
    connection.receive('config', stamps);
  };
  const cases: Record<string, Case> = {
    'backend error with its text': {
      backend: true,
      act: () => connection.receive('update', { status: 'error', error: 'model store full' }),
      text: 'model store full'
    },
    'backend error without text': {
      backend: true,
      act: () => connection.receive('update', { status: 'error' }),
      text: 'Das Backend-Update ist fehlgeschlagen.',
      logged: 'Backend update failed'
    },
    'backend back with the same stamps': {
      backend: true,
      act: dropAndReturn,
      text: 'Das Backend ist wieder da, hat das Update aber nicht übernommen.',
      logged: 'Backend reconnected but the update was not applied'
    },
    'backend not back within 90 s': {
      backend: true,
      act: () => {
        connection.setConnected(false);
        return vi.advanceTimersByTimeAsync(90000);
      },
      text: 'Das Backend hat sich nach dem Update nicht rechtzeitig zurückgemeldet.',
      logged: 'Timed out waiting for backend to reconnect after update'
    },
    'update not sendable': {
      backend: true,
      setup: () => connection.setConnected(false),
      act: () => {},
      text: 'Nicht mit dem Backend verbunden',
      logged: 'WebSocket not connected'
    },
    'download silent for 30 s': {
      terminal: true,
      act: () => vi.advanceTimersByTimeAsync(STALL_TIMEOUT_MS),
      text: 'Der Download kam nicht voran und wurde abgebrochen.',
      logged: 'Download stalled — no progress received'
    },
    'install refused by the host': {
      terminal: true,
      act: () => download!.fail('signature verification failed'),
      text: 'signature verification failed'
    },
    'restart refused by the host': {
      terminal: true,
      setup: () =>
        host.handle('plugin:process|restart', () => {
          throw new Error('restart not permitted');
        }),
      act: () => download!.finish(),
      text: 'restart not permitted'
    },
    'host failure without a message': {
      terminal: true,
      act: () => download!.fail(''),
      text: 'Unbekannter Fehler',
      logged: ''
    }
  };

  it.each(Object.entries(cases))('%s: phase "error" with its text', async (_name, { backend = false, terminal = false, setup, act, text, logged = text }) => {
    setup?.();
    const finished = run(backend, terminal);
    await settle();
    await act();
    await settle();
    expect(finished.value).toBe(true);
    expect([get(updatePhase), get(updateError), get(isUpdating)]).toEqual(['error', text, false]);
    expect(log.filter((line) => line.startsWith('error: [update-store] performUpdate()'))).toEqual([
      `error: [update-store] performUpdate(): caught error — ${logged}`
    ]);
  });

  it('fails with "no pending update" when the offer is gone by the download', async () => {
    hostWith([offer, null]);
    run(false, true);
    await settle();
    expect(get(updatePhase)).toBe('error');
    expect(get(updateError)).toBe('Es steht kein App-Update mehr zur Installation bereit.');
  });

  it('keeps waiting through a quiet download of unknown size, up to ten minutes between events', async () => {
    run(false, true);
    await settle();
    download!.channel.send({ event: 'Started', data: { contentLength: null } });
    await vi.advanceTimersByTimeAsync(600000 - 1);
    download!.channel.send({ event: 'Progress', data: { chunkLength: 10 } });
    await vi.advanceTimersByTimeAsync(600000 - 1);
    expect(get(updatePhase)).toBe('downloading');
    await vi.advanceTimersByTimeAsync(1);
    expect(get(updateError)).toBe('Der Download kam nicht voran und wurde abgebrochen.');
  });

  it('clears the error of an earlier run when a new one starts', async () => {
    updateError.set('Backend update failed');
    run(true, false);
    expect(get(updateError)).toBeNull();
  });
});

describe('cancelUpdate', () => {
  const cancelled = 'log: [update-store] performUpdate(): cancelled by user';

  it('during the download: back to "idle", no error, no progress, no restart', async () => {
    run(false, true);
    await settle();
    download!.channel.send({ event: 'Started', data: { contentLength: 100 } });
    download!.channel.send({ event: 'Progress', data: { chunkLength: 40 } });
    cancelUpdate();
    await settle();
    expect([get(updatePhase), get(updateError), get(downloadProgress), get(isUpdating)]).toEqual(['idle', null, noProgress(), false]);

    download!.channel.send({ event: 'Progress', data: { chunkLength: 60 } });
    download!.finish();
    await settle();
    expect(get(downloadProgress)).toEqual(noProgress());
    expect(restarts()).toBe(0);
    expect(log).toContain(cancelled);
    expect(log.some((line) => line.startsWith('error: [update-store]'))).toBe(false);
  });

  it.each([
    ['an offer', (answer: (value: unknown) => void) => answer(offer)],
    ['a failure', (_answer: unknown, fail: (message: string) => void) => fail('endpoint unreachable')]
  ])('during the check: the run ends at once, and %s arriving later is ignored', async (_name, arrive) => {
    let answer: (value: unknown) => void = () => {};
    let fail: (message: string) => void = () => {};
    host.handle(
      'plugin:updater|check',
      () =>
        new Promise((resolve, reject) => {
          answer = resolve;
          fail = (message) => reject(new Error(message));
        })
    );
    const finished = run(false, true);
    await settle();
    cancelUpdate();
    await settle();
    expect([finished.value, get(isUpdating), get(updatePhase)]).toEqual([true, false, 'idle']);
    expect(log).toContain(cancelled);

    arrive(answer, fail);
    await settle();
    expect(phases).toEqual(['idle', 'checking', 'idle']);
    expect([get(hasHostUpdate), get(updateError)]).toEqual([true, null]);
    expect(host.callsOf('plugin:updater|download_and_install')).toHaveLength(0);
  });

  it('during the backend phase: the run ends at once and the terminal part is skipped', async () => {
    run(true, true);
    await settle();
    cancelUpdate();
    await settle();
    expect(phases).toEqual(['idle', 'backend', 'idle']);
    expect(get(hasBackendUpdate)).toBe(true);
    expect(host.calls).toEqual([]);
    expect(log).toContain(cancelled);
  });

  it('does nothing between runs', () => {
    expect(() => cancelUpdate()).not.toThrow();
    expect(phases).toEqual(['idle']);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostBridge, removeFakeHostBridge, type FakeHostBridge } from './testing/fakeHostBridge';
import { hostUpdater } from './hostUpdater';
import { captureUpdateLog } from './testing/logCapture';
import type { DownloadProgress } from './updateState';

const handle = {
  available: true,
  rid: 4,
  currentVersion: '43.7.0',
  version: '43.8.0',
  date: '2025-01-10T09:00:00Z',
  body: 'notes',
  rawJson: {}
};

let host: FakeHostBridge;
let log: string[];

/** A host whose update service answers `check` with `answer` and streams `events` on download. */
function hostOffering(answer: unknown, events: unknown[] = []) {
  host.handle('plugin:app|version', () => '43.7.0');
  host.handle('updater_env_info', () => 'APPIMAGE=/opt/quorin.AppImage | exe=/tmp/.mount/terminal-app | host=43.7.0');
  host.handle('plugin:updater|check', () => answer);
  host.handle('plugin:updater|download_and_install', (args) => {
    const channel = host.channel(args.onEvent);
    for (const event of events) channel.send(event);
    channel.end();
  });
}

beforeEach(() => {
  log = captureUpdateLog();
  host = installFakeHostBridge();
});

afterEach(() => {
  removeFakeHostBridge();
  vi.restoreAllMocks();
});

describe('hostUpdater.check', () => {
  const head = [
    'log: [host-updater] check(): current app version = 43.7.0',
    'log: [host-updater] check(): env — APPIMAGE=/opt/quorin.AppImage | exe=/tmp/.mount/terminal-app | host=43.7.0'
  ];

  it('yields the offered version', async () => {
    hostOffering(handle);
    await expect(hostUpdater.check()).resolves.toEqual({ version: '43.8.0', currentVersion: '43.7.0' });
    expect(log).toEqual([...head, 'log: [host-updater] check(): update available — current=43.7.0 → latest=43.8.0']);
    expect(host.calls.map((call) => [call.cmd, call.args])).toEqual([
      ['plugin:app|version', {}],
      ['updater_env_info', {}],
      ['plugin:updater|check', {}]
    ]);
  });

  it.each([
    ['none', null],
    ['a handle marked not available', { ...handle, available: false }]
  ])('yields none for %s', async (_name, answer) => {
    hostOffering(answer);
    await expect(hostUpdater.check()).resolves.toBeNull();
    expect(log).toEqual([
      ...head,
      'log: [host-updater] check(): no update available (running 43.7.0 is already up-to-date)'
    ]);
  });

  it.each(['plugin:app|version', 'updater_env_info', 'plugin:updater|check'])(
    'fails with the host error when %s fails',
    async (failing) => {
      hostOffering(handle);
      host.handle(failing, () => {
        throw new Error('endpoint unreachable');
      });
      await expect(hostUpdater.check()).rejects.toBe('endpoint unreachable');
    }
  );

  it('fails outside the host', async () => {
    removeFakeHostBridge();
    await expect(hostUpdater.check()).rejects.toThrow('Host bridge not available for plugin:app|version');
  });
});

describe('hostUpdater.downloadAndInstall', () => {
  it('checks again, downloads with the handle id and turns the events into progress records', async () => {
    hostOffering(handle, [
      { event: 'Started', data: { contentLength: 300 } },
      { event: 'Progress', data: { chunkLength: 100 } },
      { event: 'Progress', data: { chunkLength: 150 } },
      { event: 'Finished' }
    ]);
    const seen: DownloadProgress[] = [];
    await hostUpdater.downloadAndInstall((progress) => seen.push(progress));

    expect(seen).toEqual([
      { downloaded: 0, contentLength: 300 },
      { downloaded: 100, contentLength: 300 },
      { downloaded: 250, contentLength: 300 },
      { downloaded: 250, contentLength: 250 }
    ]);
    const [install] = host.callsOf('plugin:updater|download_and_install');
    expect(install.args).toEqual({ onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 4 });
    expect(host.callsOf('plugin:updater|check')).toHaveLength(1);
    expect(log).toEqual([
      'log: [host-updater] downloadAndInstall(): fetching update handle',
      'log: [host-updater] downloadAndInstall(): starting download for v43.8.0',
      'log: [host-updater] download Started — contentLength=300 bytes',
      'log: [host-updater] download Progress — chunk=100 downloaded=100',
      'log: [host-updater] download Progress — chunk=150 downloaded=250',
      'log: [host-updater] download Finished — total=250 bytes',
      'log: [host-updater] downloadAndInstall(): install complete — total=250 bytes'
    ]);
  });

  it('reports an unknown size as none and drops events of another form', async () => {
    hostOffering(handle, [
      { event: 'Started', data: {} },
      { event: 'Progress', data: { chunkLength: 'lots' } },
      'garbage',
      { event: 'Progress', data: { chunkLength: 64 } },
      { event: 'Finished' }
    ]);
    const seen: DownloadProgress[] = [];
    await hostUpdater.downloadAndInstall((progress) => seen.push(progress));

    expect(seen).toEqual([
      { downloaded: 0, contentLength: null },
      { downloaded: 64, contentLength: null },
      { downloaded: 64, contentLength: 64 }
    ]);
    expect(log).toContain('log: [host-updater] download Started — contentLength=unknown bytes');
    expect(log.filter((line) => line.startsWith('warn: [host-updater] download: dropped malformed event'))).toHaveLength(2);
  });

  it('fails with "No pending Host update" when the second check finds nothing', async () => {
    hostOffering(null);
    await expect(hostUpdater.downloadAndInstall(() => {})).rejects.toThrow('No pending Host update');
    expect(log).toEqual([
      'log: [host-updater] downloadAndInstall(): fetching update handle',
      'error: [host-updater] downloadAndInstall(): no update to install'
    ]);
    expect(host.callsOf('plugin:updater|download_and_install')).toHaveLength(0);
  });

  it('fails with the host message when installing fails, and releases its progress channel', async () => {
    hostOffering(handle);
    host.handle('plugin:updater|download_and_install', () => {
      throw new Error('signature verification failed');
    });
    await expect(hostUpdater.downloadAndInstall(() => {})).rejects.toBe('signature verification failed');
    const [install] = host.callsOf('plugin:updater|download_and_install');
    const channelId = Number(String(install.args.onEvent).replace('__CHANNEL__:', ''));
    expect(host.hasCallback(channelId)).toBe(false);
  });
});

describe('hostUpdater.downloadAndInstall, abandoned', () => {
  it('closes the update handle in the host, which stops the download there', async () => {
    hostOffering(handle);
    let failInstall: (reason: string) => void = () => {};
    host.handle('plugin:updater|download_and_install', () => new Promise((_resolve, reject) => (failInstall = reject)));
    host.handle('plugin:resources|close', (args) => {
      failInstall('Das Update wurde abgebrochen.');
      return args.rid === 4 ? null : 'wrong handle';
    });
    const abandoned = new AbortController();
    const install = hostUpdater.downloadAndInstall(() => {}, abandoned.signal);
    await vi.waitFor(() => expect(host.callsOf('plugin:updater|download_and_install')).toHaveLength(1));
    expect(host.callsOf('plugin:resources|close')).toHaveLength(0);

    abandoned.abort();
    await expect(install).rejects.toBe('Das Update wurde abgebrochen.');
    expect(host.callsOf('plugin:resources|close').map((call) => call.args)).toEqual([{ rid: 4 }]);
    expect(log).toContain('log: [host-updater] download abandoned — closing update handle 4');
  });

  it('leaves a finished download alone when abandoned afterwards', async () => {
    hostOffering(handle, [{ event: 'Finished' }]);
    const abandoned = new AbortController();
    await hostUpdater.downloadAndInstall(() => {}, abandoned.signal);
    abandoned.abort();
    expect(host.callsOf('plugin:resources|close')).toHaveLength(0);
  });
});

describe('hostUpdater.exit', () => {
  it('asks the process service to restart', async () => {
    host.handle('plugin:process|restart', () => null);
    await hostUpdater.exit();
    expect(host.calls.map((call) => call.cmd)).toEqual(['plugin:process|restart']);
    expect(log).toEqual(['log: [host-updater] exit(): calling relaunch()']);
  });
});

// Station-grade faults of the real terminal-app under Xvfb and openbox: web processes that die early
// or hang, a UI that cannot be kept alive, and a doubled screen scale. The terminal either comes back
// or ends at once with a failure status (which the service unit restarts); it never hangs.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { webProcesses } from './proc.ts';
import { GroupProcess, TestBackend, repoRoot, requireHostBinary, startStation, waitFor, type Exit, type Station } from './harness.ts';

describe('terminal-app under faults', { concurrency: false }, () => {
  let station: Station;
  let backend: TestBackend;

  before(async () => {
    await requireHostBinary();
    station = await startStation({ backend: 'recorder' });
    backend = station.recorder;
  });

  // Xvfb and openbox too: while they run, this file's process cannot end and the next file never starts.
  after(() => station?.stop());

  const startHost = (env: NodeJS.ProcessEnv = {}) => station.startHost({ env });
  const mainWindow = (host: GroupProcess) => station.mainWindow(host);

  /** Resolves with the exit once the host has ended, or null once the UI is connected again. */
  async function recoveredOrEnded(host: GroupProcess, connectionsBefore: number): Promise<Exit | null> {
    return waitFor('the UI to come back or the host to end', 30_000, () => {
      if (host.hasExited) return host.exited.then((exit) => ({ exit }));
      return backend.connections > connectionsBefore && backend.openClients > 0 ? { exit: null } : null;
    }, 20).then(async (outcome) => (await outcome).exit);
  }

  for (const killAfterMs of [0, 50, 500]) {
    test(`a web process killed ${killAfterMs} ms after it appears: the UI comes back or the host ends with a failure`, async () => {
      const host = await startHost();
      const connectionsBefore = backend.connections;
      const [webProcess] = await waitFor('a web process', 20_000, () => {
        if (host.hasExited) throw new Error(`terminal-app exited early:\n${host.output}`);
        const found = webProcesses(host.pid);
        return found.length > 0 ? found : null;
      }, 1);
      if (killAfterMs > 0) await delay(killAfterMs);
      process.kill(webProcess, 'SIGKILL');
      const exit = await recoveredOrEnded(host, connectionsBefore);
      if (exit !== null) {
        assert.ok(exit.code !== 0, `ended with status 0:\n${host.output}`);
      } else {
        assert.equal(host.hasExited, false);
      }
      await host.stop();
    });
  }

  test('a web process stopped for 20 s is ended and replaced', async () => {
    const host = await startHost();
    await mainWindow(host);
    const connectionsBefore = backend.connections;
    await waitFor('the UI to connect', 30_000, () => backend.connections > connectionsBefore && backend.openClients > 0);
    const [webProcess] = webProcesses(host.pid);
    const connectionsWhenStopped = backend.connections;
    process.kill(webProcess, 'SIGSTOP');
    try {
      const exit = await waitFor('the UI to come back or the host to end', 20_000, () => {
        if (host.hasExited) return host.exited.then((ended) => ({ ended }));
        return backend.connections > connectionsWhenStopped ? { ended: null } : null;
      }).then(async (outcome) => (await outcome).ended);
      if (exit) assert.ok(exit.code !== 0, `ended with status 0:\n${host.output}`);
      else assert.match(host.output, /has not responded for \d+ s; ending it/);
    } finally {
      try {
        process.kill(webProcess, 'SIGCONT');
      } catch {
        // already ended
      }
    }
    await host.stop();
  });

  test('at GDK_SCALE=2 the window and its crash message stay within the screen; the retry starts afresh; closing the message is a failure', async () => {
    const connectionsBefore = backend.connections;
    const host = await startHost({ GDK_SCALE: '2' });
    const window = await mainWindow(host);
    const withinScreen = async () => {
      const geometry = await station.run('xwininfo', ['-id', window]);
      const width = Number(/Width: (\d+)/.exec(geometry)?.[1]);
      const height = Number(/Height: (\d+)/.exec(geometry)?.[1]);
      assert.ok(width <= 1280 && height <= 800, `window ${width} x ${height} on a 1280 x 800 screen`);
    };
    await waitFor('full-screen', 10_000, () => station.isFullscreen(window));
    await withinScreen();
    const killed: number[] = [];
    let connectionsAtLastCrash = connectionsBefore;
    const count = (pattern: RegExp) => (host.output.match(pattern) ?? []).length;
    const gaveUp = () => count(/not loading the UI again/g);
    /** Kills the UI's web process once it is connected and waits until the host has seen the crash. */
    const crash = async () => {
      await waitFor('the UI to connect from its new web process', 20_000, () => {
        if (host.hasExited) throw new Error(`terminal-app exited:\n${host.output}`);
        return backend.connections > connectionsAtLastCrash;
      });
      connectionsAtLastCrash = backend.connections;
      const [webProcess] = webProcesses(host.pid).filter((pid) => !killed.includes(pid));
      assert.ok(webProcess, `no live web process after ${killed.length} crashes`);
      process.kill(webProcess, 'SIGKILL');
      killed.push(webProcess);
      await waitFor('the host to notice the crash', 10_000, () => count(/the web process crashed/g) >= killed.length);
    };
    while (gaveUp() === 0 && killed.length < 4) await crash();
    assert.equal(gaveUp(), 1);
    await delay(500);
    await withinScreen();
    // For a person to look at: the message wraps and its button fits.
    mkdirSync(`${repoRoot}out`, { recursive: true });
    await station.screenshot(`${repoRoot}out/host-crash-message-scale2.png`);

    // The retry button has the focus. After it, a crash within the same minute loads the UI again.
    await station.press(window, 'Return');
    await waitFor('the retry', 10_000, () => /at the operator's request/.test(host.output));
    await crash();
    await waitFor('the UI to come back', 20_000, () => backend.connections > connectionsAtLastCrash);
    assert.equal(gaveUp(), 1, `the first crash after the retry gave up again:\n${host.output}`);

    while (gaveUp() === 1 && killed.length < 12) await crash();
    assert.equal(gaveUp(), 2);
    await delay(500);
    await station.press(window, 'alt+F4');
    const exit = await Promise.race([host.exited, delay(15_000).then(() => null)]);
    assert.deepEqual(exit, { code: 1, signal: null }, `terminal-app did not end with a failure:\n${host.output}`);
  });
});

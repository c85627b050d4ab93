// The real terminal-app under Xvfb and openbox, against a small WebSocket backend on port 8888.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { environmentOf, webProcesses } from './proc.ts';
import { GroupProcess, TestBackend, requireHostBinary, startStation, waitFor, type Station } from './harness.ts';

describe('terminal-app', { concurrency: false }, () => {
  let station: Station;
  let backend: TestBackend;
  let host: GroupProcess;

  before(async () => {
    await requireHostBinary();
    station = await startStation({ backend: 'recorder' });
    backend = station.recorder;
    // Started with the variable set to another value: the host must overwrite it.
    host = await station.startHost({ env: { LIBGL_ALWAYS_SOFTWARE: '0' } });
  });

  after(() => station?.stop());

  const mainWindow = () => station.mainWindow(host);

  test('opens one full-screen window titled "Quorin AI"', async () => {
    const window = await mainWindow();
    const titled = (await station.run('xdotool', ['search', '--name', '^Quorin AI$'])).trim().split('\n');
    assert.deepEqual(titled, [window], 'exactly one window has the title');
    await waitFor('the window to be full-screen', 10_000, () => station.isFullscreen(window));
    const geometry = await station.run('xwininfo', ['-id', window]);
    assert.match(geometry, /Width: 1280\n/);
    assert.match(geometry, /Height: 800\n/);
  });

  test('the UI connects to ws://localhost:8888 and sends MessagePack pings', async () => {
    await waitFor('the UI to connect', 30_000, () => backend.connections > 0);
    const connectedAt = performance.now();
    await delay(5000);
    const pings = backend.pings(1).filter((frame) => frame.at - connectedAt <= 5000);
    assert.ok(pings.length >= 3, `expected at least 3 pings within 5 s, got ${pings.length}`);
  });

  test('the UI connects again after the backend went away and came back', async () => {
    await backend.stop();
    const connectionsBefore = backend.connections;
    await delay(1500);
    await backend.listen();
    await waitFor('the UI to reconnect', 10_000, () => backend.connections > connectionsBefore);
    await waitFor('a ping on the new connection', 5_000, () => backend.pings(connectionsBefore + 1).length > 0);
  });

  test('the web process runs with LIBGL_ALWAYS_SOFTWARE=1 although the host was started with 0', async () => {
    const [webProcess] = await waitFor('a WebKit web process', 10_000, () => {
      const found = webProcesses(host.pid);
      return found.length > 0 ? found : null;
    });
    assert.equal(environmentOf(webProcess).get('LIBGL_ALWAYS_SOFTWARE'), '1');
  });

  test('a crashed web process is replaced and the UI connects again', async () => {
    const [crashed] = webProcesses(host.pid);
    assert.ok(crashed, 'no web process to crash');
    const connectionsBefore = backend.connections;
    process.kill(crashed, 'SIGKILL');
    await waitFor('the UI to connect from a new web process', 20_000, () => backend.connections > connectionsBefore);
    assert.equal(host.hasExited, false);
    assert.match(host.output, /the web process crashed; loading the UI again/);
    const replacements = webProcesses(host.pid);
    assert.ok(replacements.length > 0 && !replacements.includes(crashed));
  });

  test('after repeated crashes the host keeps its window and stops loading the UI', async () => {
    const giveUp = /not loading the UI again/;
    const killed: number[] = [];
    let connectionsAtLastCrash = backend.connections - 1;
    while (!giveUp.test(host.output) && killed.length < 4) {
      // Only a page that is up: WebKit itself aborts the host when a sandboxed web process dies before
      // it has reported its process id.
      await waitFor(
        'the UI to connect from its new web process',
        20_000,
        () => backend.connections > connectionsAtLastCrash && backend.openClients > 0
      );
      const [webProcess] = webProcesses(host.pid).filter((pid) => !killed.includes(pid));
      assert.ok(webProcess, `no live web process after ${killed.length} crashes`);
      connectionsAtLastCrash = backend.connections;
      process.kill(webProcess, 'SIGKILL');
      killed.push(webProcess);
      await waitFor('the host to notice the crash', 10_000, () =>
        (host.output.match(/the web process crashed/g) ?? []).length >= killed.length + 1
      );
    }
    assert.match(host.output, giveUp);
    assert.equal(host.hasExited, false);
    await mainWindow();
  });

  test('the crash message\'s button loads the UI again', async () => {
    const window = await mainWindow();
    const connectionsBefore = backend.connections;
    // The button has the focus while the message is shown.
    await station.press(window, 'Return');
    await waitFor('the UI to connect again', 20_000, () => backend.connections > connectionsBefore);
    assert.match(host.output, /loading the UI again at the operator's request/);
  });

  test('closing the window ends the process with status 0', async () => {
    const window = await mainWindow();
    await station.press(window, 'alt+F4');
    const exit = await Promise.race([host.exited, delay(15_000).then(() => null)]);
    assert.deepEqual(exit, { code: 0, signal: null }, `terminal-app did not end after the close:\n${host.output}`);
  });
});

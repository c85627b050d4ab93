// terminal-app started with the environment variables that would open an inspector or take the web process
// out of its sandbox: the product clears them; a test build, which keeps them, ends rather than run unsandboxed.
import assert from 'node:assert/strict';
import { connect, createServer, type AddressInfo } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { automationBinary, requireBinary, requireHostBinary, startStation, waitFor, type GroupProcess, type Station } from './harness.ts';
import { commandLine, environmentOf, parentOf, processNamespaceDepth, webProcesses } from './proc.ts';

/** A loopback port that nothing listens on now. */
function freePort(): Promise<number> {
  const server = createServer();
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as AddressInfo;
      server.close(() => resolve(port));
    })
  );
}

/** Whether something accepts a connection on the loopback `port`. */
function listening(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => (socket.destroy(), resolve(true)));
    socket.once('error', () => resolve(false));
  });
}

describe('terminal-app started with inspector and sandbox variables', { concurrency: false }, () => {
  let station: Station;
  let host: GroupProcess;
  let ports: { inspector: number; http: number };

  before(async () => {
    await requireHostBinary();
    ports = { inspector: await freePort(), http: await freePort() };
    station = await startStation({ backend: 'recorder' });
    host = await station.startHost({
      env: {
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${ports.inspector}`,
        WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${ports.http}`,
        WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1',
        WEBKIT_ENABLE_DEBUG_PERMISSIONS_IN_SANDBOX: '1',
        GTK_DEBUG: 'interactive'
      }
    });
    await waitFor('the UI to connect', 30_000, () => station.recorder.connections > 0);
  });

  after(() => station?.stop());

  test('the product clears each of them, says so, and opens no inspector', async () => {
    for (const name of ['WEBKIT_INSPECTOR_SERVER', 'WEBKIT_INSPECTOR_HTTP_SERVER', 'WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS', 'WEBKIT_ENABLE_DEBUG_PERMISSIONS_IN_SANDBOX', 'GTK_DEBUG']) {
      assert.match(host.output, new RegExp(`terminal-app: cleared ${name} from the environment: it would `), name);
    }
    assert.deepEqual([await listening(ports.inspector), await listening(ports.http)], [false, false], 'an inspector port is open');
    // GTK's inspector would open a window of its own for the host and one for the web process.
    const windows = await station.run('xdotool', ['search', '--onlyvisible', '--name', '^(terminal-app|WebKitWebProcess)$']).catch(() => '');
    assert.equal(windows.trim(), '', 'a GTK inspector window');
    for (const webProcess of webProcesses(host.pid)) {
      assert.equal(environmentOf(webProcess).has('WEBKIT_INSPECTOR_SERVER'), false);
    }
  });

  test('its web process runs inside bubblewrap, in a process namespace of its own', async () => {
    const found = await waitFor('a WebKit web process', 10_000, () => {
      const processes = webProcesses(host.pid);
      return processes.length > 0 ? processes : null;
    });
    for (const webProcess of found) {
      assert.match(commandLine(parentOf(webProcess)!), /^\/usr\/bin\/bwrap /);
      assert.ok(processNamespaceDepth(webProcess) > processNamespaceDepth(host.pid), 'a process namespace below the host\'s');
    }
  });

  test('a test build, which keeps them, ends with the reason rather than show the UI unsandboxed', async () => {
    await requireBinary(automationBinary);
    const kept = await station.startHost({ binary: automationBinary, env: { WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1' } });
    const exit = await Promise.race([kept.exited, delay(30_000).then(() => null)]);
    assert.deepEqual(exit, { code: 1, signal: null }, `the test build did not end:\n${kept.output}`);
    assert.match(kept.output, /terminal-app: error while running the application: the web process \d+ runs outside its sandbox: it was not started through \/usr\/bin\/bwrap/);
    assert.doesNotMatch(kept.output, /cleared WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS/);
  });
});

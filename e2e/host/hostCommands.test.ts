// The host's commands as the real UI triggers them in terminal-app under Xvfb and openbox: F11, F12,
// the double Escape, and the host answers of the UI's update check.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { GroupProcess, requireHostBinary, startStation, waitFor, type Station } from './harness.ts';

describe('terminal-app host commands', { concurrency: false }, () => {
  let station: Station;
  let host: GroupProcess;
  let window: string;
  const scratch = mkdtempSync(join(tmpdir(), "host-commands-it's-"));
  const marker = join(scratch, 'relaunched');
  const appImage = join(scratch, 'app.AppImage');

  before(async () => {
    await requireHostBinary();
    writeFileSync(
      appImage,
      `#!/bin/sh\necho "$0" > '${marker.replaceAll("'", "'\\''")}'\necho '[image] on standard output'\necho '[image] on standard error' >&2\n`,
      { mode: 0o755 }
    );
    station = await startStation({ backend: 'recorder' });
    host = await station.startHost({ env: { APPIMAGE: appImage } });
    window = await station.mainWindow(host);
    await waitFor('the UI to connect', 30_000, () => station.recorder.connections > 0);
  });

  after(() => station?.stop());

  const isFullscreen = () => station.isFullscreen(window);
  const press = (...keys: string[]) => station.press(window, ...keys);

  test("the UI's update check gets the host's version and the unconfigured update service's answer", async () => {
    await waitFor('the host update check', 20_000, () => /checkHostUpdate\(\): error/.test(host.output));
    assert.match(host.output, /\[host-updater\] check\(\): current app version = 43\.7\.0/);
    assert.match(host.output, /APPIMAGE=.*app\.AppImage \| exe=.*terminal-app \| host_version=43\.7\.0/);
    assert.match(host.output, /checkHostUpdate\(\): error.*Die Update-Funktion dieses Terminals ist nicht eingerichtet\./);
    assert.match(host.output, /terminal-app: updater: this build sets no update endpoint and key/);
    assert.doesNotMatch(host.output, /Host bridge not available/);
  });

  test('F11 leaves full-screen for an 800 x 600 window titled "Quorin AI" and returns', async () => {
    await waitFor('full-screen at start', 10_000, isFullscreen);
    await press('F11');
    await waitFor('the window to leave full-screen', 10_000, async () => !(await isFullscreen()));
    await waitFor('the windowed size', 10_000, async () => {
      const geometry = await station.run('xwininfo', ['-id', window]);
      return /Width: 800\n/.test(geometry) && /Height: 600\n/.test(geometry);
    });
    assert.equal((await station.run('xdotool', ['getwindowname', window])).trim(), 'Quorin AI');
    const frame = await station.run('xprop', ['-id', window, '_NET_FRAME_EXTENTS']);
    const [, , top] = (/= (\d+), (\d+), (\d+), (\d+)/.exec(frame) ?? []).slice(1).map(Number);
    assert.ok(top > 0, `a title bar: ${frame}`);
    await press('F11');
    await waitFor('full-screen again', 10_000, isFullscreen);
  });

  test('two quick F11 presses toggle twice', async () => {
    await press('F11', 'F11');
    await delay(1000);
    assert.equal(await isFullscreen(), true);
    await waitFor('the window at screen size', 10_000, async () =>
      /Width: 1280\n/.test(await station.run('xwininfo', ['-id', window]))
    );
  });

  test('F12 opens the developer tools and F12 again closes them', async () => {
    const opened = () => (host.output.match(/developer tools opened/g) ?? []).length;
    const closed = () => (host.output.match(/developer tools closed/g) ?? []).length;
    await press('F12');
    await waitFor('the inspector to attach', 20_000, () => opened() === 1);
    await press('F12');
    await waitFor('the inspector to close', 20_000, () => closed() === 1);
    assert.equal(opened(), 1);
  });

  test('Escape twice relaunches the application image, on the same standard output and error, and ends the host with status 0', async () => {
    await press('Escape', 'Escape');
    const exit = await Promise.race([host.exited, delay(15_000).then(() => null)]);
    assert.deepEqual(exit, { code: 0, signal: null }, `terminal-app did not end:\n${host.output}`);
    assert.match(host.output, new RegExp(`\\[relaunch\\] spawning: ${appImage.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\n`));
    await waitFor('the application image to start', 10_000, () => existsSync(marker));
    // The host's own pipes: the image writes to them after the host has gone.
    await waitFor('the image\'s lines in the host\'s output', 10_000, () =>
      /\[image\] on standard output\n/.test(host.output) && /\[image\] on standard error\n/.test(host.output)
    );
  });

  test('under a service manager, Escape twice ends the host with the status its unit restarts on and starts nothing', async () => {
    rmSync(marker, { force: true });
    // Nothing listens there: the host's notifications go nowhere, as without a manager that reads them.
    const managed = await station.startHost({ env: { APPIMAGE: appImage, NOTIFY_SOCKET: join(scratch, 'no-manager') } });
    const managedWindow = await station.mainWindow(managed);
    await waitFor('the UI to connect', 30_000, () => station.recorder.openClients > 0);
    await station.press(managedWindow, 'Escape', 'Escape');
    const exit = await Promise.race([managed.exited, delay(15_000).then(() => null)]);
    assert.deepEqual(exit, { code: 75, signal: null }, `terminal-app did not end:\n${managed.output}`);
    assert.match(managed.output, /\[relaunch\] asking the service manager for a new terminal\n/);
    await delay(1000);
    assert.equal(existsSync(marker), false, 'the host started the application image itself');
  });
});

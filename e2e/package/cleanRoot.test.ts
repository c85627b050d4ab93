// The Debian package installed into a fresh Debian 12 root by apt (scripts/test-package makes the root,
// QUORIN_CLEAN_ROOT names it): the terminal started there as the unit starts it, as the operator, reaches
// the main page against the station simulator.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { repoRoot, startStation, waitFor, type GroupProcess, type Station } from '../host/harness.ts';
import { InstalledRoot } from './installedRoot.ts';
import { waitForMainPage } from './mainPage.ts';

const shots = `${repoRoot}e2e/test-results`;

describe('the package in a clean root', { concurrency: false }, () => {
  let root: InstalledRoot;
  let station: Station;
  let terminal: GroupProcess;

  before(async () => {
    const path = process.env.QUORIN_CLEAN_ROOT;
    if (!path) throw new Error('QUORIN_CLEAN_ROOT is not set: run scripts/test-package');
    station = await startStation({ simulator: { autoplay: true } });
    root = await InstalledRoot.mount(path, 'station');
    await mkdir(shots, { recursive: true });
  });

  after(async () => {
    await terminal?.stop();
    await station?.stop();
  });

  test("the unit runs the installed launcher, and names the operator's own image as the file that relaunch and update use", async () => {
    const { command } = await root.unit();
    assert.equal(command, '/opt/quorin/start-terminal-app');
    assert.equal((await root.unitEnvironment()).APPIMAGE, '/home/station/.local/share/quorin/terminal-app');
    assert.equal(await root.run('stat', '-c', '%U:%G %a', '/opt/quorin', '/opt/quorin/terminal-app'), 'root:root 755\nroot:root 755\n');
  });

  test('the installed terminal reaches the main page against the simulator', async () => {
    terminal = await root.startTerminal(station.display);
    await waitFor('the UI to ask the simulator for its configuration', 60_000, () => {
      if (terminal.hasExited) throw new Error(`the installed terminal ended:\n${terminal.output}`);
      return station.sim.messages('config').length > 0;
    });
    const window = await station.mainWindow(terminal);
    await waitFor('the window to be full-screen', 10_000, () => station.isFullscreen(window));
    await waitForMainPage(`${shots}/clean-root-home.png`, (path) => station.screenshot(path), () => station.sim.picturesServed);
    assert.ok(!terminal.hasExited, `the terminal still runs:\n${terminal.output}`);
  });
});

// The station's files under package operations and self-updates, in the clean root (QUORIN_CLEAN_ROOT, with
// the 43.7.0 package installed) with the packages of the test releases 43.8.0 and 43.9.0
// (QUORIN_TEST_RELEASE, QUORIN_NEXT_RELEASE): whatever apt installs, reinstalls or upgrades after the operator's
// terminal updated itself, the unit starts the newest version, `dpkg --verify` stays clean, and what the
// updater wrote belongs to the operator alone. The self-update is the updater's own last step, done as the
// operator: the image written beside the file APPIMAGE names, then renamed over it.
import assert from 'node:assert/strict';
import { copyFile, readFile } from 'node:fs/promises';
import { basename } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { repoRoot, startStation, waitFor, type Station } from '../host/harness.ts';
import { InstalledRoot } from './installedRoot.ts';

/** The version mark an executable carries (packaging/start-terminal-app reads the same). */
function versionOf(bytes: Buffer): string | undefined {
  return /\nquorin-terminal-version=([0-9A-Za-z.+-]+)\n/.exec(bytes.toString('latin1'))?.[1];
}

describe('the station layout under package operations', { concurrency: false }, () => {
  const releases = { '43.8.0': process.env.QUORIN_TEST_RELEASE ?? '', '43.9.0': process.env.QUORIN_NEXT_RELEASE ?? '' };
  let root: InstalledRoot;
  let station: Station;
  let appImage: string;

  /** Copies a release's file into the root's /tmp; its path inside the root. */
  async function intoRoot(version: keyof typeof releases, file: string): Promise<string> {
    const inside = `/tmp/${basename(file)}`;
    await copyFile(`${releases[version]}/${file}`, `${root.path}${inside}`);
    return inside;
  }

  const deb = (version: keyof typeof releases) => intoRoot(version, `quorin-terminal_${version}_amd64.deb`);
  const packaged = `/tmp/quorin-terminal_43.7.0_amd64.deb`;
  const apt = (...args: string[]) =>
    root.run('/usr/bin/env', 'DEBIAN_FRONTEND=noninteractive', 'apt-get', '-y', '--no-install-recommends', ...args);

  /** The operator's terminal updates itself to `version`, as the updater installs: beside APPIMAGE, renamed over it. */
  async function selfUpdate(version: '43.9.0' | '43.8.0'): Promise<void> {
    const image = await intoRoot(version, `site/edge-frontend/terminal-app-${version}-x86_64`);
    await root.runAs('station', '/bin/sh', '-euc',
      'staged=$(dirname "$APPIMAGE")/.terminal-app.update-test; cp "$1" "$staged"; chmod 0755 "$staged"; mv "$staged" "$APPIMAGE"',
      'self-update', image);
  }

  /** Starts the terminal as the unit does and gives the version of what it runs once its window is up. */
  async function versionThatRuns(): Promise<string | undefined> {
    const terminal = await root.startTerminal(station.display);
    try {
      await station.mainWindow(terminal);
      return versionOf(await readFile(`/proc/${terminal.pid}/exe`));
    } finally {
      await terminal.stop();
    }
  }

  async function assertVerifies(): Promise<void> {
    assert.equal(await root.run('dpkg', '--verify', 'quorin-terminal'), '', 'dpkg --verify finds nothing changed');
  }

  before(async () => {
    const path = process.env.QUORIN_CLEAN_ROOT;
    if (!path || !releases['43.8.0'] || !releases['43.9.0']) {
      throw new Error('QUORIN_CLEAN_ROOT, QUORIN_TEST_RELEASE or QUORIN_NEXT_RELEASE is not set: run scripts/test-package');
    }
    station = await startStation({ backend: 'none' });
    root = await InstalledRoot.mount(path, 'station');
    appImage = (await root.unitEnvironment()).APPIMAGE;
    await root.run('useradd', '--create-home', 'other');
    await copyFile(`${repoRoot}build/packages/quorin-terminal_43.7.0_amd64.deb`, `${root.path}${packaged}`);
  });

  // The root as the other package tests find it: the 43.7.0 package, no operator image, no second account.
  after(async () => {
    await station?.stop();
    if (!root) return;
    await root.run('rm', '-rf', `${root.home}/.local/share/quorin`);
    await root.run('userdel', '--remove', 'other').catch(() => undefined);
    // The earlier layout's override goes before its group: dpkg stops at an override of a missing group.
    await root.run('dpkg-statoverride', '--remove', '/opt/quorin').catch(() => undefined);
    await root.run('groupdel', 'quorin').catch(() => undefined);
    await apt('install', '--allow-downgrades', packaged);
  });

  test('the package runs until the operator updates; then the update runs, and dpkg owns only its own files', async () => {
    assert.equal(await versionThatRuns(), '43.7.0');
    assert.equal(await root.run('readlink', appImage), '/opt/quorin/terminal-app\n', 'APPIMAGE names the package executable');
    await selfUpdate('43.9.0');
    assert.equal(await versionThatRuns(), '43.9.0');
    await assertVerifies();
  });

  test('a reinstall of the older package, then an upgrade to a version between, keep the newest running', async () => {
    await apt('install', '--reinstall', packaged);
    assert.equal(await versionThatRuns(), '43.9.0');
    await assertVerifies();
    await apt('install', await deb('43.8.0'));
    assert.equal(await versionThatRuns(), '43.9.0');
    await assertVerifies();
  });

  test("a package newer than the operator's image runs, and takes APPIMAGE back", async () => {
    await apt('install', await deb('43.9.0'));
    await root.run('rm', '-f', appImage);
    await selfUpdate('43.8.0');
    assert.equal(await versionThatRuns(), '43.9.0');
    assert.equal(await root.run('readlink', appImage), '/opt/quorin/terminal-app\n');
    await assertVerifies();
  });

  test("what the updater writes is the operator's alone; the package's files are root's alone", async () => {
    await selfUpdate('43.8.0');
    const owners = await root.run('stat', '-c', '%U:%G %a %n', '/opt/quorin', '/opt/quorin/terminal-app',
      `${root.home}/.local/share/quorin`, appImage);
    assert.equal(owners, [
      'root:root 755 /opt/quorin',
      'root:root 755 /opt/quorin/terminal-app',
      `station:station 700 ${root.home}/.local/share/quorin`,
      `station:station 755 ${appImage}`,
      ''
    ].join('\n'));
    for (const target of [appImage, '/opt/quorin/terminal-app', '/opt/quorin/.terminal-app.update-x']) {
      const attempt = root.runAs('other', '/bin/cp', '/bin/true', target);
      await assert.rejects(attempt, /Permission denied/, `another account cannot write ${target}`);
    }
  });

  test('an upgrade from the layout where group quorin wrote /opt/quorin keeps the self-updated version', async () => {
    // The earlier layout as a self-update left it: the directory group-writable, the operator's 43.9.0 in it.
    await apt('install', '--allow-downgrades', packaged);
    await root.run('rm', '-rf', `${root.home}/.local/share/quorin`);
    await root.run('groupadd', '--system', 'quorin');
    await root.run('dpkg-statoverride', '--update', '--add', 'root', 'quorin', '2775', '/opt/quorin');
    const image = await intoRoot('43.9.0', 'site/edge-frontend/terminal-app-43.9.0-x86_64');
    await root.run('install', '-o', 'station', '-m', '0755', image, '/opt/quorin/terminal-app');
    await apt('install', await deb('43.8.0'));
    assert.equal(await versionThatRuns(), '43.9.0');
    assert.equal(await root.run('stat', '-c', '%U:%G %a', '/opt/quorin', '/opt/quorin/terminal-app'), 'root:root 755\nroot:root 755\n');
    await assert.rejects(root.run('dpkg-statoverride', '--list', '/opt/quorin'));
    await assertVerifies();
  });

  test('the package image has no developer tools: F12 opens nothing', async () => {
    await root.run('rm', '-rf', `${root.home}/.local/share/quorin`);
    const terminal = await root.startTerminal(station.display);
    try {
      const window = await station.mainWindow(terminal);
      // Pressed again until the page has loaded and its key handler asks the host.
      await waitFor('the host to refuse the developer tools', 20_000, async () => {
        await station.press(window, 'F12');
        return terminal.output.includes('terminal-app: developer tools are not part of this build');
      }, 1000);
    } finally {
      await terminal.stop();
    }
  });
});

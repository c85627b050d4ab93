// The unit's launcher (packaging/start-terminal-app) with stand-in images: small scripts that carry a
// version mark as the executable does and say which of them ran. It must start the operator's image only
// while that is newer by version than the package's executable, and otherwise leave APPIMAGE a link to the
// package's executable, which the relaunch command starts and the updater renames its download over.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, copyFile, lstat, mkdir, mkdtemp, readlink, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { repoRoot } from '../host/harness.ts';

const exec = promisify(execFile);

/** A stand-in terminal: the version mark as a comment line, then a line naming what ran. */
async function standIn(path: string, version: string | null, name: string): Promise<void> {
  const mark = version === null ? '' : `# quorin-terminal-version=${version}\n`;
  await writeFile(path, `#!/bin/sh\n${mark}echo "ran ${name} APPIMAGE=$APPIMAGE"\n`);
  await chmod(path, 0o755);
}

describe('the launcher', () => {
  let scratch: string;
  let launcher: string;
  let packaged: string;

  before(async () => {
    scratch = await mkdtemp(`${tmpdir()}/quorin-launcher-`);
    await mkdir(`${scratch}/opt`);
    launcher = `${scratch}/opt/start-terminal-app`;
    packaged = `${scratch}/opt/terminal-app`;
    await copyFile(`${repoRoot}packaging/start-terminal-app`, launcher);
    await chmod(launcher, 0o755);
  });

  after(() => rm(scratch, { recursive: true, force: true }));

  /** Runs the launcher for a new operator home holding `image` (null: none yet); what ran and the home. */
  async function launch(packageVersion: string, image: string | null | { version: null }) {
    const home = await mkdtemp(`${scratch}/home-`);
    const appImage = `${home}/.local/share/quorin/terminal-app`;
    await standIn(packaged, packageVersion, 'package');
    if (image !== null) {
      await mkdir(`${home}/.local/share/quorin`, { recursive: true });
      await standIn(appImage, typeof image === 'string' ? image : null, 'image');
    }
    const { stdout } = await exec(launcher, [], { env: { PATH: process.env.PATH, HOME: home, APPIMAGE: appImage } });
    return { ran: stdout.trim(), appImage };
  }

  test('starts the operator image only while it is newer by version than the package', async () => {
    const cases: [packageVersion: string, image: string | null | { version: null }, runs: 'package' | 'image'][] = [
      ['43.7.0', null, 'package'],
      ['43.7.0', '43.9.0', 'image'],
      ['43.8.0', '43.7.0', 'package'],
      ['43.8.0', '43.8.0', 'package'],
      ['43.9.0', '43.10.0', 'image'],
      ['43.10.0', '43.9.0', 'package'],
      ['9.0.0', '10.0.0', 'image'],
      ['43.8.0-rc.1', '43.8.0', 'image'],
      ['43.8.0', '43.8.0-rc.1', 'package'],
      ['43.8.0-rc.2', '43.8.0-rc.10', 'image'],
      ['43.8.0-rc.1', '43.8.0-beta', 'package'],
      ['43.8.0-alpha', '43.8.0-alpha.1', 'image'],
      ['43.8.0-1', '43.8.0-alpha', 'image'],
      ['43.7.0', '43.7.0+b', 'package'],
      ['43.7.0', { version: null }, 'package']
    ];
    for (const [packageVersion, image, runs] of cases) {
      const { ran, appImage } = await launch(packageVersion, image);
      const label = `package ${packageVersion}, image ${JSON.stringify(image)}`;
      assert.equal(ran, `ran ${runs} APPIMAGE=${appImage}`, label);
      if (runs === 'package') assert.equal(await readlink(appImage), packaged, `${label}: APPIMAGE links the package`);
      else assert.ok((await lstat(appImage)).isFile(), `${label}: the image stays`);
    }
  });

  test("makes the operator's directory for the updater, the operator's alone, and keeps a link it made", async () => {
    const { appImage } = await launch('43.7.0', null);
    const directory = await stat(dirname(appImage));
    assert.equal(directory.mode & 0o777, 0o700);
    const again = await exec(launcher, [], { env: { PATH: process.env.PATH, APPIMAGE: appImage } });
    assert.equal(again.stdout.trim(), `ran package APPIMAGE=${appImage}`);
    assert.equal(await readlink(appImage), packaged);
  });

  test('refuses to start without APPIMAGE', async () => {
    await standIn(packaged, '43.7.0', 'package');
    const failure = await exec(launcher, [], { env: { PATH: process.env.PATH } }).then(
      () => assert.fail('it started'),
      (error: { code: number; stderr: string }) => error
    );
    assert.notEqual(failure.code, 0);
    assert.match(failure.stderr, /APPIMAGE must name the operator image/);
  });
});

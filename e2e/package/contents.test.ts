// The Debian package of the main build (cpack in build/, as `make package` makes it): what it installs and
// what it declares. Installing and running it is scripts/test-package's work.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { hostBinary, repoRoot } from '../host/harness.ts';
import { unitStart } from './installedRoot.ts';

const exec = promisify(execFile);

describe('the Debian package', () => {
  let scratch: string;
  let deb: string;
  const field = async (name: string) => (await exec('dpkg-deb', ['-f', deb, name])).stdout.trim();

  before(async () => {
    scratch = await mkdtemp(`${tmpdir()}/quorin-deb-`);
    await exec('cpack', ['--config', `${repoRoot}build/CPackConfig.cmake`, '-B', scratch]);
    const [name] = (await readdir(scratch)).filter((file) => file.endsWith('.deb'));
    assert.ok(name, 'cpack made a package');
    deb = `${scratch}/${name}`;
    await exec('dpkg-deb', ['-x', deb, `${scratch}/files`]);
  });

  after(() => rm(scratch, { recursive: true, force: true }));

  test('installs the stripped executable in /opt/quorin/ and the user unit, nothing else', async () => {
    const listing = (await exec('dpkg-deb', ['-c', deb])).stdout;
    const files = [...listing.matchAll(/^(-\S+) root\/root .* \.(\/\S+)$/gm)].map((match) => `${match[1]} ${match[2]}`);
    assert.deepEqual(files, ['-rwxr-xr-x /opt/quorin/terminal-app', '-rw-r--r-- /usr/lib/systemd/user/terminal-app.service']);
    const packaged = `${scratch}/files/opt/quorin/terminal-app`;
    assert.match((await exec('file', ['-b', packaged])).stdout, /, stripped$/m);
    const buildId = async (file: string) => /BuildID\[sha1\]=(\w+)/.exec((await exec('file', ['-b', file])).stdout)?.[1];
    assert.equal(await buildId(packaged), await buildId(hostBinary), 'the build\'s own executable');
  });

  test('the unit starts the packaged executable with APPIMAGE naming it', async () => {
    const unit = await readFile(`${scratch}/files/usr/lib/systemd/user/terminal-app.service`, 'utf8');
    assert.deepEqual(unitStart(unit), {
      environment: { APPIMAGE: '/opt/quorin/terminal-app' },
      command: '/opt/quorin/terminal-app'
    });
  });

  test('declares the version, the architecture and what the terminal needs at run time', async () => {
    const cmake = await readFile(`${repoRoot}CMakeLists.txt`, 'utf8');
    assert.equal(await field('Package'), 'quorin-terminal');
    assert.equal(await field('Version'), /project\(quorin_terminal VERSION ([\d.]+)/.exec(cmake)?.[1]);
    assert.equal(await field('Architecture'), (await exec('dpkg', ['--print-architecture'])).stdout.trim());
    const depends = (await field('Depends')).split(', ').map((entry) => entry.split(' ')[0]);
    for (const needed of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libsoup-3.0-0', 'libsodium23', 'libbrotli1',
      'glib-networking', 'bubblewrap', 'libgl1-mesa-dri']) {
      assert.ok(depends.includes(needed), `Depends names ${needed}: ${depends.join(', ')}`);
    }
  });
});

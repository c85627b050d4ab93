// The Debian package of the main build (cpack in build/; `make package` makes the same from a tree without
// developer tools): what it installs and what it declares, lintian's verdict and the executable's hardening.
// Installing and running it is scripts/test-package's work.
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

  test("installs root's files only: the stripped executable and its launcher, the user unit, the documents", async () => {
    const listing = (await exec('dpkg-deb', ['-c', deb])).stdout;
    const entries = [...listing.matchAll(/^(\S+) (\S+) .* \.(\/\S*)$/gm)];
    assert.deepEqual(entries.filter(([, , owner]) => owner !== 'root/root').map(([line]) => line), []);
    const files = entries.filter(([, mode]) => !mode.startsWith('d')).map(([, mode, , path]) => `${mode} ${path}`);
    assert.deepEqual(files, [
      '-rwxr-xr-x /opt/quorin/start-terminal-app',
      '-rwxr-xr-x /opt/quorin/terminal-app',
      '-rw-r--r-- /usr/lib/systemd/user/terminal-app.service',
      '-rw-r--r-- /usr/share/doc/quorin-terminal/changelog.gz',
      '-rw-r--r-- /usr/share/doc/quorin-terminal/copyright',
      '-rw-r--r-- /usr/share/lintian/overrides/quorin-terminal'
    ]);
    const writable = entries.filter(([, mode]) => mode.startsWith('d') && /^d....w|^d.......w/.test(mode));
    assert.deepEqual(writable.map(([line]) => line), [], 'no directory that others than root may write');
    const packaged = `${scratch}/files/opt/quorin/terminal-app`;
    assert.match((await exec('file', ['-b', packaged])).stdout, /, stripped$/m);
    const buildId = async (file: string) => /BuildID\[sha1\]=(\w+)/.exec((await exec('file', ['-b', file])).stdout)?.[1];
    assert.equal(await buildId(packaged), await buildId(hostBinary), 'the build\'s own executable');
  });

  test("the unit runs the launcher with APPIMAGE naming the operator's own image, while the package is there", async () => {
    const unit = await readFile(`${scratch}/files/usr/lib/systemd/user/terminal-app.service`, 'utf8');
    assert.deepEqual(unitStart(unit), {
      environment: { APPIMAGE: '%h/.local/share/quorin/terminal-app' },
      command: '/opt/quorin/start-terminal-app'
    });
    assert.match(unit, /^ConditionPathExists=\/opt\/quorin\/start-terminal-app$/m);
  });

  test('lintian finds no error, the copyright file names what the UI bundles, the executable has Debian\'s hardening', async () => {
    const copyright = await readFile(`${scratch}/files/usr/share/doc/quorin-terminal/copyright`, 'utf8');
    const ui = JSON.parse(await readFile(`${repoRoot}ui/package.json`, 'utf8')) as { dependencies: Record<string, string> };
    for (const bundled of [...Object.keys(ui.dependencies), 'svelte', '@sveltejs/kit']) {
      assert.ok(copyright.includes(`(${bundled})`), `the copyright file names ${bundled}, which the UI bundles`);
    }
    await exec('lintian', ['--fail-on', 'error', deb]).catch((error: { stdout: string }) => {
      assert.fail(`lintian reports errors:\n${error.stdout}`);
    });
    const report = (await exec('hardening-check', [`${scratch}/files/opt/quorin/terminal-app`]).catch(
      (error: { stdout: string }) => error
    )).stdout;
    for (const feature of ['Position Independent Executable', 'Stack protected', 'Fortify Source functions',
      'Read-only relocations', 'Immediate binding']) {
      assert.match(report, new RegExp(`^ ${feature}: yes`, 'm'), report);
    }
  });

  test('declares the version, the architecture and what the terminal needs at run time', async () => {
    const cmake = await readFile(`${repoRoot}CMakeLists.txt`, 'utf8');
    assert.equal(await field('Package'), 'quorin-terminal');
    const version = /project\(quorin_terminal VERSION ([\d.]+)/.exec(cmake)?.[1];
    assert.equal(await field('Version'), version);
    // The line the launcher reads to choose the newer image, kept through stripping.
    const executable = await readFile(`${scratch}/files/opt/quorin/terminal-app`, 'latin1');
    assert.deepEqual(executable.match(/quorin-terminal-version=[^\n]*\n/g), [`quorin-terminal-version=${version}\n`]);
    assert.equal(await field('Architecture'), (await exec('dpkg', ['--print-architecture'])).stdout.trim());
    const depends = (await field('Depends')).split(', ').map((entry) => entry.split(' ')[0]);
    for (const needed of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libsoup-3.0-0', 'libsodium23', 'libbrotli1',
      'glib-networking', 'ca-certificates', 'bubblewrap', 'libgl1-mesa-dri']) {
      assert.ok(depends.includes(needed), `Depends names ${needed}: ${depends.join(', ')}`);
    }
  });
});

// The arm64 package of a release (QUORIN_TEST_RELEASE, made by scripts/test-package): a 64-bit ARM executable
// that links the same libraries as this machine's and runs under qemu-user against the arm64 sysroot it was
// built with, through its start-up to its window. The web engine's own processes are started by the
// kernel, which runs ARM programs only with a binfmt_misc emulator registered: this machine has none.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { GroupProcess, repoRoot, startStation, waitFor, type Station } from '../host/harness.ts';

const exec = promisify(execFile);
const sysroot = `${repoRoot}build/arm64-sysroot`;

/** The libraries an executable names, less the dynamic loader (which the arm64 one names too: both are libc6's). */
async function needed(executable: string): Promise<string[]> {
  const { stdout } = await exec('readelf', ['-d', executable]);
  const names = [...stdout.matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((match) => match[1]);
  return names.filter((name) => !name.startsWith('ld-linux')).sort();
}

describe('the arm64 package', { concurrency: false }, () => {
  const release = process.env.QUORIN_TEST_RELEASE ?? '';
  const deb = (arch: string) => `${release}/quorin-terminal_43.8.0_${arch}.deb`;
  let unpacked: string;
  let arm64: string;
  let amd64: string;
  let station: Station | null = null;

  before(async () => {
    if (!release) throw new Error('QUORIN_TEST_RELEASE is not set: run scripts/test-package');
    unpacked = await mkdtemp(`${tmpdir()}/quorin-arm64-`);
    for (const arch of ['arm64', 'amd64']) await exec('dpkg-deb', ['-x', deb(arch), `${unpacked}/${arch}`]);
    arm64 = `${unpacked}/arm64/opt/quorin/terminal-app`;
    amd64 = `${unpacked}/amd64/opt/quorin/terminal-app`;
  });

  after(async () => {
    await station?.stop();
    await rm(unpacked, { recursive: true, force: true });
  });

  test('holds a 64-bit ARM executable that needs what the amd64 one needs, and declares the same packages', async () => {
    assert.match((await exec('file', ['-b', arm64])).stdout, /^ELF 64-bit LSB pie executable, ARM aarch64,.*stripped/);
    assert.deepEqual(await needed(arm64), await needed(amd64));
    const field = async (arch: string, name: string) => (await exec('dpkg-deb', ['-f', deb(arch), name])).stdout;
    assert.equal(await field('arm64', 'Architecture'), 'arm64\n');
    assert.equal(await field('arm64', 'Depends'), await field('amd64', 'Depends'));
  });

  test("links Debian's shared libraries, no copy of its own (lintian finds no error, embedded-library among them)", async () => {
    await exec('lintian', ['--fail-on', 'error', deb('arm64')]).catch((error: { stdout: string }) => {
      assert.fail(`lintian reports errors:\n${error.stdout}`);
    });
    const { stdout } = await exec('readelf', ['--dyn-syms', '--wide', arm64]);
    assert.doesNotMatch(stdout, /\bDEFAULT +\d+ (inflate|deflate)\w*$/m, 'exports no zlib of its own');
  });

  test('loads its libraries and builds its configuration under emulation, then wants a display', async () => {
    const run = exec('qemu-aarch64', ['-L', sysroot, arm64], { env: { PATH: process.env.PATH } });
    const failure = await run.then(
      () => assert.fail('it ended without an error'),
      (error: { code: number; stderr: string }) => error
    );
    assert.equal(failure.code, 1);
    assert.equal(failure.stderr, 'terminal-app: error while running the application: cannot open the display\n');
  });

  test('opens its window "Quorin AI" under Xvfb', async () => {
    station = await startStation({ backend: 'none' });
    const host = await GroupProcess.start('arm64 terminal-app', 'qemu-aarch64', ['-L', sysroot, arm64], {
      PATH: process.env.PATH,
      DISPLAY: station.display
    });
    try {
      await station.mainWindow(host);
    } finally {
      await host.stop();
    }
    await waitFor('the emulated terminal to end', 10_000, () => host.hasExited);
  });
});

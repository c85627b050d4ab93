// The installed package under a real systemd: the clean root (QUORIN_CLEAN_ROOT, made by scripts/test-package
// with systemd, a display service and the operator's lingering user manager) booted in a container, the
// terminal started by its user unit against the station simulator. Its crashes, a hang, the relaunch, a run
// of failures, an upgrade of the package and its removal, each timed; the times are printed.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { Simulator } from '../../sim/src/index.ts';
import { backendPort, repoRoot, waitFor } from '../host/harness.ts';
import { BootedRoot, type UnitState } from './bootedRoot.ts';
import { waitForMainPage } from './mainPage.ts';

const exec = promisify(execFile);
const shots = `${repoRoot}e2e/test-results`;
const unit = 'terminal-app.service';
// The display of the root's X server (scripts/test-package sets it up, and gives it to the user manager).
const display = ':7';

const seconds = (ms: number): string => `${(ms / 1000).toFixed(1)} s`;

describe('the package under systemd', { concurrency: false }, () => {
  const release = process.env.QUORIN_TEST_RELEASE ?? '';
  let simulator: Simulator;
  let root: BootedRoot;
  let booted: number;

  const state = (): Promise<UnitState> => root.unitState(unit);
  const x = (command: string, ...args: string[]) => exec(command, args, { env: { ...process.env, DISPLAY: display } });
  const screenshot = async (path: string): Promise<void> => void (await x('import', '-window', 'root', path));

  /**
   * Waits until the unit runs a main process other than `previous` and that process said it is ready;
   * fails at once when the manager gives the unit up. The time it took.
   */
  async function backAfter(previous: number, timeoutMs: number, start = Date.now()): Promise<number> {
    await waitFor(`the unit to run a new terminal (not ${previous})`, timeoutMs, async () => {
      const now = await state();
      assert.notEqual(now.ActiveState, 'failed', `the manager gave the unit up:\n${await root.journal(unit)}`);
      return now.ActiveState === 'active' && now.MainPID > 0 && now.MainPID !== previous;
    }, 100);
    return Date.now() - start;
  }

  async function kill(signal: string): Promise<number> {
    const { MainPID } = await state();
    assert.ok(MainPID > 0, 'the unit runs a terminal');
    await root.run('kill', `-${signal}`, String(MainPID));
    return MainPID;
  }

  /** The version mark of the executable that the unit's main process runs. */
  async function runningVersion(): Promise<string> {
    const { MainPID } = await state();
    const mark = await root.run('grep', '-a', '-o', '-m', '1', 'quorin-terminal-version=[0-9A-Za-z.+-]*', `/proc/${MainPID}/exe`);
    return mark.trim().split('=')[1];
  }

  before(async () => {
    const path = process.env.QUORIN_CLEAN_ROOT;
    if (!path || !release) throw new Error('QUORIN_CLEAN_ROOT or QUORIN_TEST_RELEASE is not set: run scripts/test-package');
    simulator = await Simulator.start({ port: backendPort, imagePort: 0, autoplay: true, log: () => undefined });
    await mkdir(shots, { recursive: true });
    booted = Date.now();
    root = await BootedRoot.boot(path, 'station', { [release]: '/release' });
  });

  after(async () => {
    await root?.stop();
    await simulator?.stop();
  });

  test('the unit starts the terminal at boot, to the main page', async () => {
    const ready = await backAfter(0, 60_000, booted);
    await waitForMainPage(`${shots}/systemd-home.png`, screenshot, () => simulator.picturesServed, 60_000);
    console.log(`systemd: ready ${seconds(ready)} and the main page ${seconds(Date.now() - booted)} after the container started`);
    assert.ok(simulator.messages('config').length > 0);
    assert.match(await root.run('pgrep', '-a', 'bwrap'), /WebKitWebProcess/, 'the web process runs in its sandbox');
    // The unit's own sandbox is in force: no new privileges, the socket filter (seccomp) installed, and
    // only its data directory and private /tmp take a write, as the terminal sees its files.
    const { MainPID } = await state();
    const status = await root.run('cat', `/proc/${MainPID}/status`);
    assert.match(status, /^NoNewPrivs:\s+1$/m);
    assert.match(status, /^Seccomp:\s+2$/m);
    const home = '/home/station';
    const writable = async (path: string) =>
      root.run('touch', `/proc/${MainPID}/root${path}/.probe`).then(() => true, () => false);
    const paths = [home, `${home}/.local/share/quorin`, '/opt/quorin', '/etc', '/tmp'];
    const found = Object.fromEntries(await Promise.all(paths.map(async (path) => [path, await writable(path)])));
    assert.deepEqual(found, { [home]: false, [`${home}/.local/share/quorin`]: true, '/opt/quorin': false, '/etc': false, '/tmp': true });
  });

  test('after a crash (SIGABRT) the terminal is back within 3 s', async () => {
    const took = await backAfter(await kill('ABRT'), 3_000);
    console.log(`systemd: back ${seconds(took)} after SIGABRT`);
  });

  test('a hung terminal (SIGSTOP) is ended by the watchdog and started again within 40 s', async () => {
    const took = await backAfter(await kill('STOP'), 40_000);
    console.log(`systemd: back ${seconds(took)} after SIGSTOP`);
    assert.match(await root.journal(unit), /Watchdog timeout/);
  });

  test('Escape twice (status 75) is back within 2 s, as a clean end', async () => {
    const { MainPID } = await state();
    const failures = async () => (await root.journal(unit)).match(/Failed with result/g)?.length ?? 0;
    const failed = await failures();
    await waitForMainPage(`${shots}/systemd-before-escape.png`, screenshot, () => simulator.picturesServed, 60_000);
    await x('xdotool', 'search', '--sync', '--name', '^Quorin AI$', 'windowactivate', '--sync');
    const start = Date.now();
    await x('xdotool', 'key', '--delay', '50', 'Escape', 'Escape');
    const took = await backAfter(MainPID, 2_000, start);
    console.log(`systemd: back ${seconds(took)} after Escape twice`);
    assert.equal(await failures(), failed, 'the manager counts no failure');
  });

  test('ten failures in a row are each started again, paced, and the unit is never given up', { timeout: 600_000 }, async () => {
    const pauses: number[] = [];
    for (let failure = 1; failure <= 10; failure++) {
      const restarts = (await state()).NRestarts;
      pauses.push(await backAfter(await kill('ABRT'), 90_000));
      assert.equal((await state()).NRestarts, restarts + 1);
    }
    console.log(`systemd: back after each of 10 failures in a row: ${pauses.map(seconds).join(', ')}`);
    // The first three are started again at once; later ones after a growing pause.
    assert.ok(pauses.slice(0, 3).every((ms) => ms < 5_000), 'the first three at once');
    assert.ok(pauses[9] > pauses[4], 'later failures wait longer');
  });

  test('an upgrade of the package while the terminal runs restarts it into the new version', async () => {
    const before = await state();
    const installed = await root.run('dpkg-query', '--show', '--showformat=${Version}', 'quorin-terminal');
    assert.equal(await runningVersion(), installed);
    const deb = `/release/quorin-terminal_43.8.0_amd64.deb`;
    const start = Date.now();
    await root.run('env', 'DEBIAN_FRONTEND=noninteractive', 'dpkg', '-i', deb);
    const took = await backAfter(before.MainPID, 30_000, start);
    assert.equal(await runningVersion(), '43.8.0');
    console.log(`systemd: the upgraded terminal runs ${seconds(took)} after dpkg -i began`);
  });

  test('removing the package stops the terminal', async () => {
    const start = Date.now();
    await root.run('env', 'DEBIAN_FRONTEND=noninteractive', 'dpkg', '--remove', 'quorin-terminal');
    await waitFor('the terminal to end', 30_000, async () => {
      const now = await state();
      return now.ActiveState !== 'active' && now.ActiveState !== 'activating' && now.MainPID === 0;
    }, 100);
    const left = await root.run('pgrep', '-c', 'terminal-app').catch((error) => error.stdout as string);
    assert.equal(left.trim(), '0', 'no terminal process is left');
    console.log(`systemd: the terminal ended ${seconds(Date.now() - start)} after dpkg --remove began`);
  });
});

import { execFile } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import { GroupProcess, waitFor } from '../host/harness.ts';

const exec = promisify(execFile);

/** The properties of a unit that the checks read, as `systemctl show` gives them. */
export type UnitState = {
  ActiveState: string;
  SubState: string;
  Result: string;
  MainPID: number;
  NRestarts: number;
  ExecMainStatus: string;
  ExecMainCode: string;
};

/**
 * A Debian root booted with its own systemd in a container (systemd-nspawn; this machine's PID 1 need not be
 * systemd, so the container is neither registered nor given a unit of its own). Its changes go to a tmpfs
 * over the root and are gone when it stops; it shares the caller's network, so a simulator on the caller's
 * loopback is the station's backend and the container's X server is reachable by its abstract socket.
 */
export class BootedRoot {
  private constructor(
    private readonly container: GroupProcess,
    private readonly init: number,
    readonly user: string
  ) {}

  /** Boots `path` (`binds` are read-only host directories, host path to container path). */
  static async boot(path: string, user: string, binds: Record<string, string>): Promise<BootedRoot> {
    const args = ['--boot', '--register=no', '--keep-unit', '--volatile=overlay', '--console=pipe', '-D', path];
    for (const [from, to] of Object.entries(binds)) args.push(`--bind-ro=${from}:${to}`);
    const container = await GroupProcess.start('systemd-nspawn', 'systemd-nspawn', args, process.env);
    const init = await waitFor('the container to start its systemd', 20_000, async () => {
      if (container.hasExited) throw new Error(`systemd-nspawn ended:\n${container.output}`);
      return await containerInit(container.pid);
    });
    const root = new BootedRoot(container, init, user);
    await waitFor('the container to finish booting', 60_000, async () => {
      const state = await root.run('systemctl', 'is-system-running').catch((error) => error.stdout as string);
      return /^(running|degraded)\n/.test(state);
    }, 200);
    return root;
  }

  /** A command's output inside the container, as root. */
  async run(command: string, ...args: string[]): Promise<string> {
    return (await exec('nsenter', ['--target', String(this.init), '--all', command, ...args])).stdout;
  }

  /** `systemctl --user` of the operator's own manager. */
  async userctl(...args: string[]): Promise<string> {
    const uid = (await this.run('id', '-u', this.user)).trim();
    return this.run('runuser', '-u', this.user, '--', 'env', `XDG_RUNTIME_DIR=/run/user/${uid}`, 'systemctl', '--user', ...args);
  }

  async unitState(unit: string): Promise<UnitState> {
    const names = ['ActiveState', 'SubState', 'Result', 'MainPID', 'NRestarts', 'ExecMainStatus', 'ExecMainCode'];
    const shown = await this.userctl('show', unit, ...names.map((name) => `--property=${name}`));
    const values = Object.fromEntries(shown.trim().split('\n').map((line) => line.split(/=(.*)/s).slice(0, 2)));
    return { ...values, MainPID: Number(values.MainPID), NRestarts: Number(values.NRestarts) } as UnitState;
  }

  /** The unit's journal (its lines and the manager's about it) since boot. */
  async journal(unit: string): Promise<string> {
    return this.run('journalctl', '--no-pager', '-o', 'short-monotonic', `_SYSTEMD_USER_UNIT=${unit}`, '+', `USER_UNIT=${unit}`);
  }

  async stop(): Promise<void> {
    await this.container.stop(15_000);
  }

  get output(): string {
    return this.container.output;
  }
}

/** The container's PID 1: the child of systemd-nspawn that runs systemd. */
async function containerInit(nspawn: number): Promise<number | undefined> {
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    const [, name, parent] = /^\d+ \((.*)\) \S (\d+)/.exec(stat) ?? [];
    if (Number(parent) === nspawn && name === 'systemd') return Number(entry);
  }
  return undefined;
}

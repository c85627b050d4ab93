import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import { GroupProcess } from '../host/harness.ts';

const exec = promisify(execFile);

/** How the installed systemd user unit starts the terminal: its Environment= settings and ExecStart=. */
export type UnitStart = { environment: Record<string, string>; command: string };

export function unitStart(unit: string): UnitStart {
  const environment: Record<string, string> = {};
  let command = '';
  for (const line of unit.split('\n')) {
    const setting = /^Environment=([A-Z_]+)=(.*)$/.exec(line);
    if (setting) environment[setting[1]] = setting[2];
    const start = /^ExecStart=(.*)$/.exec(line);
    if (start) command = start[1];
  }
  if (!command) throw new Error('the unit has no ExecStart=');
  return { environment, command };
}

/**
 * A Debian root with the package installed (scripts/test-package makes it) in which the terminal runs as
 * the station's operator account: the mounts it needs are made in this process's mount namespace, which
 * the test runs in a private one of (README), so they go away with it.
 */
export class InstalledRoot {
  constructor(
    readonly path: string,
    readonly user: string
  ) {}

  static async mount(path: string, user: string): Promise<InstalledRoot> {
    await exec('mount', ['--bind', path, path]);
    await exec('mount', ['-t', 'proc', 'proc', `${path}/proc`]);
    await exec('mount', ['--rbind', '/dev', `${path}/dev`]);
    await exec('mount', ['--rbind', '/sys', `${path}/sys`]);
    await exec('mount', ['-t', 'tmpfs', 'tmpfs', `${path}/tmp`]);
    await exec('mkdir', ['-p', `${path}/tmp/.X11-unix`]);
    await exec('mount', ['--bind', '/tmp/.X11-unix', `${path}/tmp/.X11-unix`]);
    return new InstalledRoot(path, user);
  }

  /** A command's output inside the root, as root. */
  async run(command: string, ...args: string[]): Promise<string> {
    return (await exec('chroot', [this.path, command, ...args])).stdout;
  }

  get home(): string {
    return `/home/${this.user}`;
  }

  async unit(): Promise<UnitStart> {
    return unitStart(await readFile(`${this.path}/usr/lib/systemd/user/terminal-app.service`, 'utf8'));
  }

  /** The unit's environment as the operator's user manager gives it (%h: the operator's home). */
  async unitEnvironment(): Promise<Record<string, string>> {
    const { environment } = await this.unit();
    return Object.fromEntries(Object.entries(environment).map(([name, value]) => [name, value.replaceAll('%h', this.home)]));
  }

  /** A command run inside the root as `user`, with the unit's environment. */
  async runAs(user: string, command: string, ...args: string[]): Promise<string> {
    const settings = Object.entries(await this.unitEnvironment()).map(([name, value]) => `${name}=${value}`);
    const inRoot = [this.path, user, '/usr/bin/env', '-i', `HOME=/home/${user}`, ...settings, command, ...args];
    return (await exec(`${import.meta.dirname}/in-root`, inRoot)).stdout;
  }

  /** Starts the terminal as the unit does, as the operator, with only the session's display besides. */
  async startTerminal(display: string): Promise<GroupProcess> {
    const { command } = await this.unit();
    const environment = { ...(await this.unitEnvironment()), HOME: this.home, USER: this.user, DISPLAY: display };
    const settings = Object.entries(environment).map(([name, value]) => `${name}=${value}`);
    return GroupProcess.start(
      'installed terminal-app',
      `${import.meta.dirname}/in-root`,
      [this.path, this.user, '/usr/bin/env', '-i', ...settings, command],
      { PATH: process.env.PATH }
    );
  }
}

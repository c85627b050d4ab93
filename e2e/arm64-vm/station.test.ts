// The arm64 package on an emulated arm64 station (scripts/test-arm64 makes its disk, QUORIN_ARM64_VM names
// the directory): the whole machine under qemu-system-aarch64, its systemd starting the terminal's user
// unit against the station simulator of this network namespace, reached through the emulator's own network
// (restricted to forwards to the simulator's two ports). Driven through a root shell on its serial console.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { connect, type Socket } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { Simulator } from '../../sim/src/index.ts';
import { backendPort, GroupProcess, waitFor } from '../host/harness.ts';

const imagePort = 8889;
// In the private /tmp that scripts/test-arm64 gives the test.
const consolePath = '/tmp/arm64-station-console';
const seconds = (ms: number): string => `${(ms / 1000).toFixed(1)} s`;

/** The guest's serial console (the emulator's socket `path`), with the root shell that its getty logs in. */
class SerialShell {
  private commands = 0;
  private output = '';

  private constructor(private readonly console: Socket) {
    console.on('data', (chunk: Buffer) => (this.output += chunk.toString()));
  }

  static async connect(path: string, machine: GroupProcess): Promise<SerialShell> {
    const console = await waitFor('the emulator\'s serial console', 30_000, () => {
      if (machine.hasExited) throw new Error(`the emulator ended:\n${machine.output}`);
      return existsSync(path) && connect(path);
    }, 200);
    return new SerialShell(console);
  }

  /** Waits for the root shell: each Enter gets a new prompt once the getty has logged root in. */
  async ready(timeoutMs: number): Promise<void> {
    await waitFor('the guest to log root in on its serial console', timeoutMs, () => {
      if (/root@arm64-station:~# $/.test(this.output)) return true;
      this.console.write('\n');
      return false;
    }, 2000);
    await this.run('stty -echo');
  }

  /** A shell command's output; fails when it exits with another status than 0. */
  async run(command: string, timeoutMs = 60_000): Promise<string> {
    const n = ++this.commands;
    this.console.write(`printf '@@%s\\n' B${n}; ( ${command} ) 2>&1; echo "@@E${n}:$?"\n`);
    const done = new RegExp(`@@B${n}\\r?\\n([\\s\\S]*?)@@E${n}:(\\d+)`);
    const [, output, status] = await waitFor(`the guest to run: ${command}`, timeoutMs, () => done.exec(this.output), 100);
    if (status !== '0') throw new Error(`the guest's "${command}" ended with status ${status}:\n${output}`);
    return output.replace(/\r/g, '');
  }

  close(): void {
    this.console.destroy();
  }
}

describe('the arm64 package on an emulated arm64 station', { concurrency: false }, () => {
  const vm = process.env.QUORIN_ARM64_VM ?? '';
  let simulator: Simulator;
  let machine: GroupProcess;
  let shell: SerialShell;
  let started: number;

  const user = 'runuser -u station -- env XDG_RUNTIME_DIR=/run/user/$(id -u station) systemctl --user';
  const mainPid = async (): Promise<number> => {
    const shown = await shell.run(`${user} show --property=ActiveState --property=MainPID terminal-app`);
    return /ActiveState=active/.test(shown) ? Number(/MainPID=(\d+)/.exec(shown)?.[1]) : 0;
  };
  /** Until the main page shows: a camera picture served since the call, and drawn on the guest's screen. */
  const mainPage = async (what: string): Promise<void> => {
    const before = simulator.picturesServed;
    const shot = 'DISPLAY=:0 import -window root /tmp/shot.png && convert /tmp/shot.png -crop 300x200+170+160';
    await waitFor(what, 300_000, async () =>
      simulator.picturesServed > before &&
      Number(await shell.run(`${shot} -format '%[fx:standard_deviation]' info:`)) > 0.02, 1000);
  };

  before(async () => {
    if (!vm) throw new Error('QUORIN_ARM64_VM is not set: run scripts/test-arm64');
    simulator = await Simulator.start({ port: backendPort, imagePort, autoplay: true, log: () => undefined });
    const forward = (port: number) => `guestfwd=tcp:10.0.2.100:${port}-cmd:socat - TCP:127.0.0.1:${port}`;
    started = Date.now();
    machine = await GroupProcess.start('qemu-system-aarch64', 'qemu-system-aarch64', [
      '-machine', 'virt', '-accel', 'tcg,thread=multi', '-cpu', 'cortex-a72', '-smp', '4', '-m', '4096',
      '-kernel', `${vm}/vmlinuz`, '-initrd', `${vm}/initrd`,
      '-append', 'console=ttyAMA0 root=/dev/vda rw quiet loglevel=1',
      '-drive', `file=${vm}/root.img,format=raw,if=none,id=disk`, '-device', 'virtio-blk-pci,drive=disk',
      '-netdev', `user,id=net,restrict=on,${forward(backendPort)},${forward(imagePort)}`,
      '-device', 'virtio-net-pci,netdev=net,romfile=',
      '-display', 'none', '-monitor', 'none', '-serial', `unix:${consolePath},server=on,wait=off`
    ], process.env);
    shell = await SerialShell.connect(consolePath, machine);
  });

  after(async () => {
    shell?.close();
    await machine?.stop();
    await simulator?.stop();
  });

  test('boots, and its unit starts the terminal to the main page with the web process in its sandbox', async () => {
    await shell.ready(600_000);
    console.log(`arm64: the root shell ${seconds(Date.now() - started)} after the emulator started`);
    await waitFor('the unit to report the terminal ready', 300_000, mainPid, 1000);
    const ready = Date.now() - started;
    await mainPage('the main page');
    console.log(`arm64: ready ${seconds(ready)} and the main page ${seconds(Date.now() - started)} after the emulator started`);
    assert.ok(simulator.messages('config').length > 0);
    assert.match(await shell.run('pgrep -a bwrap'), /bwrap/);
  });

  test('after a crash (SIGABRT) the unit starts it again, to the main page', async () => {
    const crashed = await mainPid();
    assert.ok(crashed > 0);
    await shell.run(`kill -ABRT ${crashed}`);
    const start = Date.now();
    await waitFor('the unit to run a new terminal', 120_000, async () => ((await mainPid()) || crashed) !== crashed, 500);
    const ready = Date.now() - start;
    await mainPage('the main page again');
    console.log(`arm64: after SIGABRT ready again in ${seconds(ready)}, the main page in ${seconds(Date.now() - start)}`);
  });
});

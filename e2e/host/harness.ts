import { spawn, execFile, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { access, constants } from 'node:fs/promises';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { decode, encode } from '@msgpack/msgpack';
import { WebSocketServer, type WebSocket } from 'ws';

export const repoRoot = fileURLToPath(new URL('../..', import.meta.url));
export const hostBinary = `${repoRoot}build/host/terminal-app`;
/** The test build that a WebDriver server can drive (`-DQUORIN_AUTOMATION=ON`). */
export const automationBinary = `${repoRoot}build/automation/host/terminal-app`;
export const backendPort = 8888;

/** Polls `condition` until it holds; fails with `what` after `timeoutMs`. */
export async function waitFor<T>(
  what: string,
  timeoutMs: number,
  condition: () => T | Promise<T>,
  intervalMs = 50
): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value as NonNullable<T>;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await delay(intervalMs);
  }
}

export type Exit = { code: number | null; signal: NodeJS.Signals | null };

/** A child process that leads its own process group; `stop` ends the whole group. */
export class GroupProcess {
  readonly exited: Promise<Exit>;
  private exitValue: Exit | null = null;
  private log = '';

  private constructor(
    readonly name: string,
    readonly child: ChildProcess
  ) {
    child.stdout?.on('data', (chunk: Buffer) => (this.log += chunk.toString()));
    child.stderr?.on('data', (chunk: Buffer) => (this.log += chunk.toString()));
    this.exited = new Promise((resolve) =>
      child.once('exit', (code, signal) => {
        this.exitValue = { code, signal };
        resolve(this.exitValue);
      })
    );
  }

  get pid(): number {
    return this.child.pid!;
  }

  get hasExited(): boolean {
    return this.exitValue !== null;
  }

  /** Standard output and standard error as received so far. */
  get output(): string {
    return this.log;
  }

  static start(
    name: string,
    command: string,
    args: string[],
    env: NodeJS.ProcessEnv,
    extraPipes = 0
  ): Promise<GroupProcess> {
    const child = spawn(command, args, {
      env,
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe', ...Array<'pipe'>(extraPipes).fill('pipe')]
    });
    return new Promise((resolve, reject) => {
      child.once('error', (error: NodeJS.ErrnoException) =>
        reject(new Error(`cannot start ${name} (${command}): ${error.code === 'ENOENT' ? 'not installed' : error.message}`))
      );
      child.once('spawn', () => {
        const started = new GroupProcess(name, child);
        running.add(started);
        resolve(started);
      });
    });
  }

  /** Ends the process group: SIGTERM, then SIGKILL for whatever is left after a grace period. */
  async stop(graceMs = 3000): Promise<void> {
    running.delete(this);
    signalGroup(this.pid, 'SIGTERM');
    await Promise.race([this.exited, delay(graceMs)]);
    signalGroup(this.pid, 'SIGKILL');
    await Promise.race([this.exited, delay(graceMs)]);
  }
}

const running = new Set<GroupProcess>();

function signalGroup(pgid: number, signal: NodeJS.Signals): void {
  try {
    process.kill(-pgid, signal);
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== 'ESRCH') throw error;
  }
}

/** Ends every process group started here, newest first. */
export async function stopAll(): Promise<void> {
  for (const started of [...running].reverse()) await started.stop();
}

// Also when the test runner itself is interrupted.
process.once('exit', () => {
  for (const started of running) signalGroup(started.pid, 'SIGKILL');
});

export function run(command: string, args: string[], display: string): Promise<string> {
  return new Promise((resolve, reject) =>
    execFile(command, args, { env: { ...process.env, DISPLAY: display }, timeout: 10_000 }, (error, stdout, stderr) =>
      error ? reject(new Error(`${command} ${args.join(' ')} failed: ${stderr || error.message}`)) : resolve(stdout)
    )
  );
}

export async function requireBinary(binary: string): Promise<void> {
  try {
    await access(binary, constants.X_OK);
  } catch {
    throw new Error(`${binary} is missing: build it first (make build)`);
  }
}

export const requireHostBinary = (): Promise<void> => requireBinary(hostBinary);

/**
 * The id of the window titled "Quorin AI" that `host` shows (not one of an earlier host that is still going
 * away); fails at once when the host ends first.
 */
export function findMainWindow(host: GroupProcess, display: string): Promise<string> {
  return waitFor('the window "Quorin AI"', 20_000, async () => {
    if (host.hasExited) throw new Error(`terminal-app exited early:\n${host.output}`);
    const search = ['search', '--all', '--pid', String(host.pid), '--name', '^Quorin AI$'];
    const ids = await run('xdotool', search, display).catch(() => '');
    return ids.trim().split('\n')[0];
  });
}

/**
 * Xvfb on a display number that it picks itself (-displayfd), so parallel runs never collide. A server whose
 * display accepts no connection is replaced: right after another Xvfb on the same number ended, its clean-up can
 * remove the new server's socket, and then nothing (the sandboxed web process least of all) can reach it.
 */
export async function startXvfb(): Promise<{ server: GroupProcess; display: string }> {
  for (let attempt = 1; ; attempt++) {
    const started = await startXvfbOnce();
    const socket = `/tmp/.X11-unix/X${started.display.slice(1)}`;
    await delay(200);
    const reachable =
      existsSync(socket) && (await run('xprop', ['-root'], started.display).then(() => true, () => false));
    if (reachable) return started;
    await started.server.stop();
    if (attempt === 3) throw new Error(`Xvfb on ${started.display} accepts no connections (socket ${socket})`);
    console.log(`Xvfb on ${started.display} accepts no connections; starting another`);
  }
}

async function startXvfbOnce(): Promise<{ server: GroupProcess; display: string }> {
  const server = await GroupProcess.start(
    'Xvfb',
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
    process.env,
    1
  );
  const displayPipe = server.child.stdio[3] as NodeJS.ReadableStream;
  let announced = '';
  displayPipe.on('data', (chunk: Buffer) => (announced += chunk.toString()));
  const number = await waitFor('Xvfb to announce its display', 10_000, () => {
    if (server.hasExited) throw new Error(`Xvfb exited at start: ${server.output}`);
    return /^(\d+)\n/.exec(announced)?.[1];
  });
  return { server, display: `:${number}` };
}

/** openbox on `display`, once it has taken over the screen (full-screen needs a window manager). */
export async function startOpenbox(display: string): Promise<GroupProcess> {
  const manager = await GroupProcess.start('openbox', 'openbox', [], { ...process.env, DISPLAY: display });
  await waitFor('openbox to manage the screen', 10_000, async () => {
    if (manager.hasExited) throw new Error(`openbox exited at start: ${manager.output}`);
    const root = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], display);
    return /window id # 0x[0-9a-f]+/.test(root);
  });
  return manager;
}

export type Frame = { at: number; connection: number; message: unknown };

/** A minimal backend on port 8888 that records every decoded frame the UI sends. */
export class TestBackend {
  readonly frames: Frame[] = [];
  connections = 0;
  private readonly clients = new Set<WebSocket>();

  private constructor(private readonly server: WebSocketServer) {
    server.on('connection', (socket) => {
      const connection = ++this.connections;
      this.clients.add(socket);
      socket.on('close', () => this.clients.delete(socket));
      socket.on('message', (data: Buffer, isBinary: boolean) => {
        if (!isBinary) return;
        let message: unknown;
        try {
          message = decode(data);
        } catch (error) {
          message = { undecodable: String(error) };
        }
        this.frames.push({ at: performance.now(), connection, message });
        if (Array.isArray(message) && message[0] === 'ping') socket.send(encode(['pong', null]));
      });
    });
  }

  static start(): Promise<TestBackend> {
    const server = new WebSocketServer({ port: backendPort });
    return new Promise((resolve, reject) => {
      server.once('error', (error: NodeJS.ErrnoException) =>
        reject(
          new Error(
            error.code === 'EADDRINUSE'
              ? `port ${backendPort} is in use: stop whatever listens there (a simulator or backend) before this test`
              : `cannot listen on port ${backendPort}: ${error.message}`
          )
        )
      );
      server.once('listening', () => resolve(new TestBackend(server)));
    });
  }

  get openClients(): number {
    return this.clients.size;
  }

  pings(connection?: number): Frame[] {
    return this.frames.filter(
      (frame) =>
        (connection === undefined || frame.connection === connection) &&
        Array.isArray(frame.message) &&
        frame.message[0] === 'ping'
    );
  }

  /** Drops every client at once (close() alone would leave them connected), then stops listening. */
  async stop(): Promise<void> {
    for (const client of this.clients) client.terminate();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }
}

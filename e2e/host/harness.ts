import { spawn, execFile, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { access, constants } from 'node:fs/promises';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { decode, encode } from '@msgpack/msgpack';
import { Builder, type WebDriver } from 'selenium-webdriver';
import { WebSocketServer, type WebSocket } from 'ws';
import { Simulator, type SimulatorSettings } from '../../sim/src/index.ts';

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
  private readonly listeners: ((chunk: string) => void)[] = [];

  private constructor(
    readonly name: string,
    readonly child: ChildProcess,
    keptChars: number
  ) {
    child.stdout?.on('data', (chunk: Buffer) => this.received(chunk.toString(), keptChars));
    child.stderr?.on('data', (chunk: Buffer) => this.received(chunk.toString(), keptChars));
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

  /** Standard output and standard error as received so far (their last `keptChars` when that was given). */
  get output(): string {
    return this.log;
  }

  /** Calls `listener` with the output so far, then with each chunk as it is received. */
  onOutput(listener: (chunk: string) => void): void {
    listener(this.log);
    this.listeners.push(listener);
  }

  /** Keeps the last `keptChars` characters of the output and hands the chunk to the listeners. */
  private received(chunk: string, keptChars: number): void {
    this.log += chunk;
    if (this.log.length > keptChars) this.log = this.log.slice(-keptChars);
    for (const listener of this.listeners) listener(chunk);
  }

  static start(
    name: string,
    command: string,
    args: string[],
    env: NodeJS.ProcessEnv,
    extraPipes = 0,
    keptChars = Infinity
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
        const started = new GroupProcess(name, child, keptChars);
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

// Whatever is still running when the test runner ends, also when it is interrupted.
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
async function startXvfb(screen: string): Promise<{ server: GroupProcess; display: string }> {
  for (let attempt = 1; ; attempt++) {
    const started = await startXvfbOnce(screen);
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

async function startXvfbOnce(screen: string): Promise<{ server: GroupProcess; display: string }> {
  const server = await GroupProcess.start(
    'Xvfb',
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', `${screen}x24`, '-nolisten', 'tcp'],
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
async function startOpenbox(display: string): Promise<GroupProcess> {
  const manager = await GroupProcess.start('openbox', 'openbox', [], { ...process.env, DISPLAY: display });
  await waitFor('openbox to manage the screen', 10_000, async () => {
    if (manager.hasExited) throw new Error(`openbox exited at start: ${manager.output}`);
    const root = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], display);
    return /window id # 0x[0-9a-f]+/.test(root);
  });
  return manager;
}

/**
 * Xvfb with openbox managing it; both are pushed to `started`. Seldom openbox cannot open a display that
 * Xvfb has just announced: then both are replaced.
 */
async function startScreen(started: GroupProcess[], size: string): Promise<string> {
  for (let attempt = 1; ; attempt++) {
    const { server, display } = await startXvfb(size);
    try {
      const manager = await startOpenbox(display);
      started.push(server, manager);
      return display;
    } catch (error) {
      await server.stop();
      if (attempt === 3) throw error;
      console.log(`${error instanceof Error ? error.message : String(error)}; starting another Xvfb`);
    }
  }
}

export type Frame = { at: number; connection: number; message: unknown };

/** A minimal backend on port 8888 that records every decoded frame the UI sends. */
export class TestBackend {
  readonly frames: Frame[] = [];
  connections = 0;
  private readonly clients = new Set<WebSocket>();
  private server: WebSocketServer | null = null;

  static async start(): Promise<TestBackend> {
    const backend = new TestBackend();
    await backend.listen();
    return backend;
  }

  /** Listens again after `stop`; the frames and the connection count carry on. */
  listen(): Promise<void> {
    const server = new WebSocketServer({ port: backendPort });
    server.on('connection', (socket) => this.accept(socket));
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
      server.once('listening', () => {
        this.server = server;
        resolve();
      });
    });
  }

  private accept(socket: WebSocket): void {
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
    const server = this.server;
    this.server = null;
    for (const client of this.clients) client.terminate();
    if (server) await new Promise<void>((resolve) => server.close(() => resolve()));
  }
}

export type StationOptions = {
  /**
   * What listens on port 8888: the station simulator (autoplay off, a free image port, its lines kept in
   * `simLog`, unless `simulator` says otherwise), a `TestBackend` that records what the UI sends, or nothing.
   */
  backend?: 'simulator' | 'recorder' | 'none';
  simulator?: Partial<SimulatorSettings>;
  /** The screen's size in pixels, "1280x800" (the usual panel) unless given. */
  screen?: `${number}x${number}`;
};

export type HostOptions = {
  /** The executable: the product build unless given (the WebDriver test build, an application image). */
  binary?: string;
  /** Added to this process's environment; DISPLAY is the station's. */
  env?: NodeJS.ProcessEnv;
  /** The cores it may run on, as taskset names them ("0-1"); its children inherit them (benchmarks). */
  cpus?: string;
  /** How much of its latest output `output` holds, for runs of hours; all of it unless given. */
  outputKeptChars?: number;
};

/** The command line that starts `command`, on the given cores only when `cpus` is set. */
const onCores = (cpus: string | undefined, command: string, args: string[]): [string, string[]] =>
  cpus ? ['taskset', ['-c', cpus, command, ...args]] : [command, args];

/**
 * One station for a real-host test, a suite or a benchmark: Xvfb on a display of its own with openbox
 * managing it (full-screen needs a window manager), the backend, and the hosts started on that display.
 * `stop` ends all of it. Run it with a private /tmp and network (README), so that parallel runs on one
 * machine cannot meet on a display or on port 8888.
 */
export class Station {
  private readonly started: GroupProcess[] = [];

  private constructor(
    /** The simulator's log lines, across its restarts. */
    readonly simLog: string[],
    readonly display: string,
    private readonly screen: GroupProcess[],
    private readonly simulator: Simulator | null,
    private readonly testBackend: TestBackend | null
  ) {}

  static async start(options: StationOptions = {}): Promise<Station> {
    const screen: GroupProcess[] = [];
    let simulator: Simulator | null = null;
    let recorder: TestBackend | null = null;
    const simLog: string[] = [];
    try {
      if (options.backend === 'recorder') recorder = await TestBackend.start();
      else if (options.backend !== 'none') {
        simulator = await Simulator.start({
          port: backendPort,
          imagePort: 0,
          autoplay: false,
          log: (line) => simLog.push(line),
          ...options.simulator
        });
      }
      const display = await startScreen(screen, options.screen ?? '1280x800');
      return new Station(simLog, display, screen, simulator, recorder);
    } catch (error) {
      await recorder?.stop();
      await simulator?.stop();
      for (const process of screen.reverse()) await process.stop();
      throw error;
    }
  }

  get sim(): Simulator {
    if (!this.simulator) throw new Error('this station has no simulator: start it with backend "simulator"');
    return this.simulator;
  }

  get recorder(): TestBackend {
    if (!this.testBackend) throw new Error('this station has no recording backend: start it with backend "recorder"');
    return this.testBackend;
  }

  /** Starts a host on the station's display (the product build unless told otherwise). */
  async startHost(options: HostOptions = {}): Promise<GroupProcess> {
    const binary = options.binary ?? hostBinary;
    await requireBinary(binary);
    const env = { ...process.env, ...options.env, DISPLAY: this.display };
    const host = await GroupProcess.start('terminal-app', ...onCores(options.cpus, binary, []), env, 0, options.outputKeptChars);
    this.started.push(host);
    return host;
  }

  /**
   * Starts `binary` through Debian's WebKitWebDriver on `port` and opens a session on it; `driver` is the
   * driver's process group, whose output holds the host's too.
   */
  async startDriven(port: number, options: HostOptions = {}): Promise<{ driver: GroupProcess; session: WebDriver }> {
    const binary = options.binary ?? automationBinary;
    await requireBinary(binary);
    const driver = await GroupProcess.start('WebKitWebDriver', ...onCores(options.cpus, 'WebKitWebDriver', [`--port=${port}`]), {
      ...process.env,
      ...options.env,
      DISPLAY: this.display
    });
    this.started.push(driver);
    await waitFor('WebKitWebDriver to listen', 10_000, async () => {
      if (driver.hasExited) throw new Error(`WebKitWebDriver exited: ${driver.output}`);
      return fetch(`http://127.0.0.1:${port}/status`).then((answer) => answer.ok, () => false);
    });
    try {
      const session = await new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({ browserName: 'terminal-app', 'webkitgtk:browserOptions': { binary, args: [] } })
        .build();
      return { driver, session };
    } catch (error) {
      throw new Error(`no WebDriver session: ${String(error)}\n${driver.output}`);
    }
  }

  /** The main window of `host` on this station. */
  mainWindow(host: GroupProcess): Promise<string> {
    return findMainWindow(host, this.display);
  }

  /** Runs an X client (xdotool, xprop, xwininfo, import) against the station's display. */
  run(command: string, args: string[]): Promise<string> {
    return run(command, args, this.display);
  }

  /** The whole screen as the operator sees it. */
  async screenshot(path: string): Promise<void> {
    await this.run('import', ['-window', 'root', path]);
  }

  /** Keys pressed into `window` after raising it, as xdotool names them. */
  async press(window: string, ...keys: string[]): Promise<void> {
    await this.run('xdotool', ['windowactivate', '--sync', window]);
    await this.run('xdotool', ['key', '--clearmodifiers', '--delay', '50', ...keys]);
  }

  async isFullscreen(window: string): Promise<boolean> {
    return (await this.run('xprop', ['-id', window, '_NET_WM_STATE'])).includes('_NET_WM_STATE_FULLSCREEN');
  }

  /** Ends the hosts and drivers started here, the backend, then openbox and Xvfb. */
  async stop(): Promise<void> {
    for (const process of this.started.splice(0).reverse()) await process.stop();
    await this.testBackend?.stop();
    await this.simulator?.stop();
    for (const process of this.screen.splice(0).reverse()) await process.stop();
  }
}

export const startStation = (options?: StationOptions): Promise<Station> => Station.start(options);

import type { Server } from 'node:http';
import { WebSocket, WebSocketServer, type RawData } from 'ws';
import { AnswerScript, type Answer } from './answers.ts';
import { Autoplay } from './autoplay.ts';
import { listenControl } from './control.ts';
import { PartFeed, type PartChoice } from './feed.ts';
import { decodeFrame, encodeFrame } from './frames.ts';
import { imageRequestHandler } from './imageServer.ts';
import { SimLog } from './log.ts';
import { closeServers, listenLoopback, PortInUseError } from './loopback.ts';
import type { Part } from './parts.ts';
import { PictureCache } from './picture.ts';
import { Random } from './random.ts';
import { defaultSettings, type SimulatorSettings } from './settings.ts';
import { nextStartStamp, Station, type Link } from './station.ts';
import { Timers } from './timers.ts';

/** A message that a client sent (the keep-alive "ping" is not kept). */
export interface ReceivedMessage {
  client: number;
  type: string;
  /** The payload; none for a large refused request, which is kept only as its reason and size. */
  payload: unknown;
  at: number;
  /** The size of the frame. */
  bytes: number;
  /** Why the station refused the request. */
  refused?: string;
}

interface Waiter {
  matches(message: ReceivedMessage): boolean;
  resolve(message: ReceivedMessage): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout>;
}

const MAX_FRAME_BYTES = 1024 * 1024;
/** `received` keeps at most this many messages (and `receivedBytesLimit` bytes of them), so that a long run or a flood stays bounded. */
const MAX_RECEIVED = 10000;
/** A refused request larger than this is kept only as a summary (its reason and size), which counts as this much. */
const SUMMARY_BYTES = 1024;
/** Pause between a power request's arrival and the station going down, so the request completes. */
const GOING_DOWN_DELAY_MS = 100;

const keptSize = (message: ReceivedMessage): number => (message.refused === undefined ? message.bytes : Math.min(message.bytes, SUMMARY_BYTES));

function bytesOf(data: RawData): Uint8Array {
  if (Array.isArray(data)) return Buffer.concat(data);
  return data instanceof ArrayBuffer ? new Uint8Array(data) : data;
}

/**
 * The station simulator: a WebSocket backend on localhost (binary MessagePack frames) and its image
 * server. The programmatic API serves the tests: push messages, wait for what the UI sent, drop and
 * restore the connection, restart, stop.
 */
export class Simulator {
  readonly settings: SimulatorSettings;
  readonly station: Station;
  readonly feed: PartFeed;
  /** Every message the clients sent since the start or the last `clearReceived`, oldest first. */
  readonly received: ReceivedMessage[] = [];
  private keptBytes = 0;
  /** Settles when the pictures made ahead of the first part (all looks, with `looks`) are encoded. */
  picturesReady: Promise<void> = Promise.resolve();
  /** Called when a client asked the station to shut down (the station stays down). */
  onPowerOff: () => void = () => undefined;

  private readonly log: SimLog;
  private readonly autoplay: Autoplay;
  private readonly pictures: PictureCache;
  private readonly imageHandler: ReturnType<typeof imageRequestHandler>;
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload: MAX_FRAME_BYTES });
  private readonly clients = new Map<number, WebSocket>();
  private readonly waiters = new Set<Waiter>();
  private readonly lifecycle = new Timers();
  private readonly answers = new AnswerScript();
  /** Requests whose scripted answer is delayed; a restarted station forgets them. */
  private readonly delayed = new Timers();
  /** Going down and coming up run one after the other, never interleaved. */
  private transitions: Promise<void> = Promise.resolve();
  private control: { port: number; close: () => Promise<void> } | null = null;
  private wsServers: Server[] = [];
  private imageServers: Server[] = [];
  private nextClient = 0;
  private served = 0;
  private up = false;
  private playing = false;
  private actualPort: number;
  private actualImagePort: number;

  private constructor(settings: SimulatorSettings) {
    this.settings = settings;
    this.actualPort = settings.port;
    this.actualImagePort = settings.imagePort;
    this.log = new SimLog(settings.log, settings.logMessages);
    const rng = new Random(settings.seed);
    const link: Link = {
      reply: (client, type, payload) => this.sendTo(client, type, payload),
      broadcast: (type, payload) => this.push(type, payload),
      restart: (downtimeMs, reason, whileDown) => this.scheduleRestart(downtimeMs, reason, whileDown),
      powerOff: () => this.schedulePowerOff(),
      imagePort: () => this.actualImagePort
    };
    this.station = new Station(settings, link, this.log);
    const pictures = new PictureCache(settings.imageSize);
    this.pictures = pictures;
    this.feed = new PartFeed(settings, this.station, link, pictures, rng, this.log);
    this.autoplay = new Autoplay(settings, this.station, this.feed, rng, this.log);
    this.imageHandler = imageRequestHandler((p, i) => this.feed.pictureFor(p, i), pictures, this.log, () => (this.served += 1));
  }

  /** Starts listening; autoplay runs when the settings ask for it. Fails plainly when a port is taken. */
  static async start(overrides: Partial<SimulatorSettings> = {}): Promise<Simulator> {
    const simulator = new Simulator({ ...defaultSettings(), ...overrides });
    for (const rule of simulator.settings.answers) simulator.answers.set(rule.type, rule.answer, rule.times);
    simulator.log.info(`seed ${simulator.settings.seed} (replay the parts with --seed ${simulator.settings.seed})`);
    await simulator.comeUp(false);
    if (simulator.settings.controlPort !== null) {
      try {
        simulator.control = await listenControl(simulator, simulator.settings.controlPort);
      } catch (error) {
        await simulator.stop();
        if ((error as NodeJS.ErrnoException).code === 'EADDRINUSE') throw new PortInUseError(simulator.settings.controlPort);
        throw error;
      }
      simulator.log.info(`control commands on 127.0.0.1:${simulator.control.port}`);
    }
    if (simulator.settings.autoplay) simulator.play();
    const started = Date.now();
    simulator.picturesReady = simulator.feed.prewarm().then(
      () => simulator.log.info(`pictures ready: ${simulator.pictures.encoded} encoded in ${Date.now() - started} ms`),
      (error: unknown) => simulator.log.info(`pictures could not be made: ${error instanceof Error ? error.message : String(error)}`)
    );
    return simulator;
  }

  get port(): number {
    return this.actualPort;
  }

  get imagePort(): number {
    return this.actualImagePort;
  }

  /** The control port, or null when the settings asked for none. */
  get controlPort(): number | null {
    return this.control?.port ?? null;
  }

  get wsUrl(): string {
    return `ws://localhost:${this.port}`;
  }

  get isUp(): boolean {
    return this.up;
  }

  get clientCount(): number {
    return this.clients.size;
  }

  /** The most data still waiting to go out to one client: a sender that paces itself reads it. */
  get unsentBytes(): number {
    let most = 0;
    for (const socket of this.clients.values()) most = Math.max(most, socket.bufferedAmount);
    return most;
  }

  /** Sends a message to every connected client. */
  push(type: string, payload: unknown = null): void {
    const bytes = encodeFrame(type, payload);
    let sent = 0;
    for (const [client, socket] of this.clients) if (this.deliver(client, socket, bytes)) sent += 1;
    if (sent > 0) this.log.sent('all', type, payload);
  }

  /** Sends raw bytes to every client, for tests of bad frames. */
  pushRaw(bytes: Uint8Array | string): void {
    for (const [client, socket] of this.clients) this.deliver(client, socket, bytes);
  }

  /** Sends to one client, and drops a client that does not read: its unsent data would grow without end. */
  private deliver(client: number, socket: WebSocket, bytes: Uint8Array | string): boolean {
    if (socket.readyState !== WebSocket.OPEN) return false;
    socket.send(bytes);
    if (socket.bufferedAmount > this.settings.clientBacklogBytes) {
      this.log.info(`client #${client} dropped: ${socket.bufferedAmount} bytes unsent, it does not read`);
      this.clients.delete(client);
      socket.terminate();
      return false;
    }
    return true;
  }

  /**
   * Scripts how requests of a type are answered from now on: `times` limits the rule to that many
   * requests, after which the earlier rule (or the station's own answer) applies again.
   */
  answer(type: string, answer: Answer, options: { times?: number } = {}): void {
    this.answers.set(type, answer, options.times ?? null);
  }

  /** Back to the station's own answers, for one type or for all. */
  clearAnswers(type?: string): void {
    this.answers.clear(type);
  }

  /** Publishes one whole part now: new cycle, one batch with every image, cycle complete. */
  sendPart(options: PartChoice = {}): Part {
    return this.feed.sendPart(this.feed.newPart(options));
  }

  /**
   * The first message of the type (and predicate) that a client sent: one already received, unless
   * `includePast` is false, or the next to arrive. Rejects after `timeoutMs`.
   */
  waitForMessage(
    type: string,
    options: { predicate?: (message: ReceivedMessage) => boolean; timeoutMs?: number; includePast?: boolean } = {}
  ): Promise<ReceivedMessage> {
    const { predicate = () => true, timeoutMs = 5000, includePast = true } = options;
    const matches = (message: ReceivedMessage): boolean => message.type === type && predicate(message);
    if (includePast) {
      const past = this.received.find(matches);
      if (past) return Promise.resolve(past);
    }
    return new Promise((resolve, reject) => {
      const waiter: Waiter = {
        matches,
        resolve: (message) => {
          clearTimeout(waiter.timer);
          this.waiters.delete(waiter);
          resolve(message);
        },
        reject: (error) => {
          clearTimeout(waiter.timer);
          this.waiters.delete(waiter);
          reject(error);
        },
        timer: setTimeout(() => waiter.reject(new Error(`no "${type}" message from a client within ${timeoutMs} ms`)), timeoutMs)
      };
      this.waiters.add(waiter);
    });
  }

  /** The messages of a type received so far. */
  messages(type: string): ReceivedMessage[] {
    return this.received.filter((message) => message.type === type);
  }

  clearReceived(): void {
    this.received.length = 0;
    this.keptBytes = 0;
  }

  /** How many pictures the image server has answered with so far. */
  get picturesServed(): number {
    return this.served;
  }

  /** How many pictures the image server has encoded so far. */
  get picturesEncoded(): number {
    return this.pictures.encoded;
  }

  /** The bytes that `received` holds (frames in full, large refused requests as summaries). */
  get receivedBytes(): number {
    return this.keptBytes;
  }

  /** Starts autoplay (the part cycle and the chosen events). */
  play(): void {
    this.playing = true;
    if (this.up) this.autoplay.start();
  }

  pause(): void {
    this.playing = false;
    this.autoplay.stop();
  }

  /** Drops every client and stops listening until `restore`: connection attempts are refused. */
  async drop(): Promise<void> {
    this.lifecycle.cancelAll();
    await this.goDown();
  }

  /** Listens again; with `restart` as a restarted backend, with a new `server_started_at`. */
  async restore(options: { restart?: boolean } = {}): Promise<void> {
    this.lifecycle.cancelAll();
    await this.comeUp(options.restart ?? false);
  }

  /** Goes down and comes back after the downtime as a restarted station, with a new start stamp. */
  async restart(downtimeMs = this.settings.restartDowntimeMs): Promise<void> {
    await this.drop();
    await new Promise((resolve) => setTimeout(resolve, downtimeMs));
    await this.restore({ restart: true });
  }

  /** Closes every client connection but keeps listening, so clients reconnect at once. */
  kick(): void {
    for (const socket of this.clients.values()) socket.terminate();
  }

  async stop(): Promise<void> {
    await this.control?.close();
    this.control = null;
    this.lifecycle.cancelAll();
    this.autoplay.stop();
    await this.goDown();
    for (const waiter of [...this.waiters]) waiter.reject(new Error('simulator stopped'));
    await new Promise<void>((resolve) => this.wss.close(() => resolve()));
  }

  private serial(work: () => Promise<void>): Promise<void> {
    const next = this.transitions.then(work);
    this.transitions = next.catch(() => undefined);
    return next;
  }

  private comeUp(restarted: boolean): Promise<void> {
    return this.serial(async () => {
      if (this.up) return;
      if (restarted) {
        this.station.restarted();
        this.station.state.serverStartedAt = nextStartStamp(this.station.state.serverStartedAt);
      }
      const ws = await listenLoopback(
        this.actualPort,
        (_request, response) => {
          response.writeHead(426, { 'Content-Type': 'text/plain' });
          response.end('WebSocket only\n');
        },
        (request, socket, head) => this.wss.handleUpgrade(request, socket, head, (client) => this.accept(client))
      );
      try {
        const images = await listenLoopback(this.actualImagePort, this.imageHandler);
        this.imageServers = images.servers;
        this.actualImagePort = images.port;
      } catch (error) {
        await closeServers(ws.servers);
        throw error;
      }
      this.wsServers = ws.servers;
      this.actualPort = ws.port;
      this.up = true;
      this.log.info(`listening on ${this.wsUrl}, images on http://localhost:${this.actualImagePort} (started ${this.station.state.serverStartedAt})`);
      if (this.playing) this.autoplay.start();
    });
  }

  private goDown(): Promise<void> {
    return this.serial(async () => {
      if (!this.up) return;
      this.up = false;
      this.autoplay.stop();
      this.delayed.cancelAll();
      this.station.interrupt();
      for (const socket of this.clients.values()) socket.terminate();
      this.clients.clear();
      const servers = [...this.wsServers, ...this.imageServers];
      this.wsServers = [];
      this.imageServers = [];
      await closeServers(servers);
      this.log.info('not listening');
    });
  }

  private scheduleRestart(downtimeMs: number, reason: string, whileDown?: () => void): void {
    this.log.info(`${reason}: going down for ${downtimeMs} ms`);
    this.lifecycle.after(GOING_DOWN_DELAY_MS, () => {
      void this.goDown();
      this.lifecycle.after(downtimeMs, () => {
        whileDown?.();
        this.comeUp(true).catch((error: unknown) => this.log.info(`could not listen again: ${error instanceof Error ? error.message : String(error)}`));
      });
    });
  }

  private schedulePowerOff(): void {
    this.log.info('shutdown_pc: the station powers off');
    this.lifecycle.after(GOING_DOWN_DELAY_MS, () => {
      this.playing = false;
      void this.goDown().then(() => this.onPowerOff());
    });
  }

  private accept(socket: WebSocket): void {
    if (!this.up) {
      socket.terminate();
      return;
    }
    const client = ++this.nextClient;
    this.clients.set(client, socket);
    this.log.info(`client #${client} connected`);
    socket.on('message', (data, isBinary) => this.receive(client, data, isBinary));
    socket.on('close', () => {
      if (this.clients.get(client) === socket) this.clients.delete(client);
      this.station.clientLeft(client);
      this.log.info(`client #${client} disconnected`);
    });
    socket.on('error', (error) => this.log.info(`client #${client} socket error: ${error.message}`));
    if (this.settings.sendReady) this.sendTo(client, 'ready', null);
  }

  private sendTo(client: number, type: string, payload: unknown): void {
    const socket = this.clients.get(client);
    if (socket && this.deliver(client, socket, encodeFrame(type, payload))) this.log.sent(`#${client}`, type, payload);
  }

  private receive(client: number, data: RawData, isBinary: boolean): void {
    if (!isBinary) {
      this.log.info(`#${client} dropped a text frame: frames are binary MessagePack`);
      return;
    }
    const bytes = bytesOf(data);
    const frame = decodeFrame(bytes);
    if (!frame.ok) {
      this.log.info(`#${client} dropped a frame: ${frame.reason}`);
      return;
    }
    const { type, payload } = frame;
    this.log.received(client, type, payload);
    const refused = this.answerRequest(client, type, payload);
    if (type !== 'ping') {
      const at = Date.now();
      const summarised = refused !== null && bytes.length > SUMMARY_BYTES;
      this.keep({ client, type, payload: summarised ? null : payload, at, bytes: bytes.length, ...(refused === null ? {} : { refused }) });
    }
  }

  /** Answers as scripted or as the station does; the reason when the station refused the request. */
  private answerRequest(client: number, type: string, payload: unknown): string | null {
    const answer = this.answers.take(type);
    if (answer === 'normal') return this.handle(client, type, payload);
    if (answer === 'silent') this.log.info(`#${client} ${type}: scripted silence`);
    else if ('delayMs' in answer) {
      this.log.info(`#${client} ${type}: answered in ${answer.delayMs} ms (scripted)`);
      this.delayed.after(answer.delayMs, () => void this.handle(client, type, payload));
    } else if ('error' in answer) this.sendTo(client, 'error', { event: type, error: answer.error });
    else this.sendTo(client, type, answer.reply);
    return null;
  }

  private handle(client: number, type: string, payload: unknown): string | null {
    try {
      return this.station.handle(client, type, payload);
    } catch (error) {
      this.log.info(`#${client} ${type} crashed the handler: ${error instanceof Error ? error.stack : String(error)}`);
      this.sendTo(client, 'error', { event: type, error: 'Internal error' });
      return 'Internal error';
    }
  }

  private keep(message: ReceivedMessage): void {
    this.received.push(message);
    this.keptBytes += keptSize(message);
    while (this.received.length > MAX_RECEIVED || (this.keptBytes > this.settings.receivedBytesLimit && this.received.length > 1)) {
      const oldest = this.received.shift()!;
      this.keptBytes -= keptSize(oldest);
    }
    for (const waiter of [...this.waiters]) if (waiter.matches(message)) waiter.resolve(message);
  }
}

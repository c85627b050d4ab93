import { decodeFrame, encodeFrame, type FrameBytes } from './codec';
import { formatLogTimestamp } from './logTimestamp';
import { payloadForLog, stationErrorText, typeForLog } from './logPayload';
import { NotConnectedError, UNKNOWN_ERROR } from './sendFailure';
import { quietMessageTypes, type IncomingPayload } from './protocol';
import { ReceiveLog } from './receiveLog';

export interface ConnectionConfig {
  url: string;
}

export type MessageHandler<T extends string = string> = (type: T, payload: IncomingPayload<T>) => void;
export type TimeoutHandler = () => void;
export type ErrorHandler = (error: string) => void;
export type ConnectionObserver = (connected: boolean) => void;
export type Remover = () => void;

type TimerHandle = ReturnType<typeof setTimeout>;

export const KEEP_ALIVE_PAUSE_MS = 1000;

function removeFrom<T>(list: T[], item: T): void {
  const index = list.indexOf(item);
  if (index >= 0) list.splice(index, 1);
}

/**
 * The one backend connection, independent of its transport: keep-alive and endless reconnection,
 * framing, dispatch by message type, per-type request time-outs and the connection state.
 * Transports supply `doConnect`, `doDisconnect` and `doSend`.
 */
export abstract class WebSocketService {
  readonly config: ConnectionConfig;
  protected keepAliveRunning = false;
  protected keepAlivePromise: Promise<void> = Promise.resolve();
  protected readonly messageCallbacks = new Map<string, MessageHandler<any>[]>();
  protected readonly timeoutCallbacks = new Map<string, TimeoutHandler[]>();
  protected readonly timeoutIds = new Map<string, TimerHandle[]>();
  protected readonly statusCallbacks: ConnectionObserver[] = [];
  isConnected = false;
  /** Ends the keep-alive pause early when the loop is stopped. */
  private wakeKeepAlive: (() => void) | null = null;
  /** Lines of received messages not yet written; written before any line of the connection's own. */
  private readonly receiveLog = new ReceiveLog();
  /** Raised by every disconnect: a first attempt that outlasts one must not start the loop afterwards. */
  private disconnects = 0;

  constructor(config: ConnectionConfig) {
    this.config = config;
  }

  protected abstract doConnect(): Promise<void>;
  protected abstract doDisconnect(): Promise<void>;
  protected abstract doSend(bytes: FrameBytes): Promise<void>;

  async connect(): Promise<void> {
    if (this.keepAliveRunning) {
      console.warn('WebSocket already started');
      return;
    }
    const disconnects = this.disconnects;
    try {
      await this.doConnect();
    } catch (error) {
      console.error('WebSocket connection error:', error);
      this.onConnectionClosed();
    }
    if (this.disconnects === disconnects) await this.startKeepAlive();
  }

  async disconnect(): Promise<void> {
    this.disconnects += 1;
    await this.stopKeepAlive();
    try {
      await this.doDisconnect();
    } catch (error) {
      console.error('Error disconnecting WebSocket:', error);
    }
    this.updateStatus(false);
    this.receiveLog.flush();
  }

  async send(type: string, payload: unknown = null, timeout: number | null = null): Promise<void> {
    if (!this.isConnected) throw new NotConnectedError();
    try {
      const bytes = encodeFrame(type, payload);
      if (!quietMessageTypes.has(type)) {
        this.receiveLog.flush();
        console.log(`[ws] → ${type}`, payloadForLog(type, payload, bytes.byteLength));
      }
      await this.doSend(bytes);
      if (timeout !== null) this.startRequestTimeout(type, timeout);
    } catch (error) {
      console.error('Error sending message:', error);
      throw error;
    }
  }

  on<T extends string>(type: T, handler: MessageHandler<T>): Remover {
    const handlers = this.entry(this.messageCallbacks, type);
    handlers.push(handler);
    return () => removeFrom(handlers, handler);
  }

  onTimeout(type: string, handler: TimeoutHandler): Remover {
    const handlers = this.entry(this.timeoutCallbacks, type);
    handlers.push(handler);
    return () => removeFrom(handlers, handler);
  }

  onError(type: string, handler: ErrorHandler): Remover {
    return this.on('error', (_type, payload) => {
      if (payload === null || typeof payload !== 'object' || payload.event !== type) return;
      const { error } = payload;
      handler(typeof error === 'string' && error !== '' ? stationErrorText(error) : typeof error === 'number' ? String(error) : UNKNOWN_ERROR);
    });
  }

  onConnectionChange(observer: ConnectionObserver): Remover {
    this.statusCallbacks.push(observer);
    observer(this.isConnected);
    return () => removeFrom(this.statusCallbacks, observer);
  }

  /** Decodes one frame and dispatches it. Throws on a bad frame or a failing handler. */
  handleMessage(data: unknown): void {
    const { type, payload } = decodeFrame(data);
    if (!quietMessageTypes.has(type)) {
      const now = new Date();
      const shown = payloadForLog(type, payload, (data as ArrayBuffer | ArrayBufferView).byteLength);
      this.receiveLog.add(`${formatLogTimestamp(now)} [ws] ← ${typeForLog(type)}${shown === '' ? '' : ` ${String(shown)}`}`, now.getTime());
    }
    this.clearTimeout(type, payload);
    const handlers = this.messageCallbacks.get(type);
    if (!handlers) return;
    // A handler may remove itself or others while the message is dispatched.
    for (const handler of [...handlers]) {
      if (handlers.includes(handler)) handler(type, payload);
    }
  }

  /** Entry point of the transports: a bad frame or a failing handler is logged and dropped. */
  protected receiveFrame(data: unknown): void {
    try {
      this.handleMessage(data);
    } catch (error) {
      console.error('Error handling native message:', error);
    }
  }

  protected updateStatus(connected: boolean): void {
    if (connected === this.isConnected) return;
    this.isConnected = connected;
    this.receiveLog.flush();
    console.log(`[ws] connection state → ${connected ? 'connected' : 'disconnected'}`);
    for (const observer of [...this.statusCallbacks]) {
      try {
        observer(connected);
      } catch (error) {
        console.error('[ws] connection observer failed:', error);
      }
    }
  }

  protected onConnectionOpened(): void {
    this.updateStatus(true);
  }

  protected onConnectionClosed(): void {
    this.updateStatus(false);
  }

  protected async startKeepAlive(): Promise<void> {
    await this.stopKeepAlive();
    this.keepAlivePromise = this.keepAlive().then(
      () => console.log('Keep alive stopped'),
      (error) => console.error('Keep alive error:', error)
    );
  }

  protected async stopKeepAlive(): Promise<void> {
    this.keepAliveRunning = false;
    this.wakeKeepAlive?.();
    await this.keepAlivePromise;
  }

  /** One pass per second: a ping while connected, else one reconnection attempt. */
  protected async keepAlive(): Promise<void> {
    this.keepAliveRunning = true;
    while (this.keepAliveRunning) {
      this.receiveLog.flush();
      try {
        await this.send('ping');
        this.updateStatus(true);
      } catch {
        this.updateStatus(false);
        try {
          await this.doConnect();
        } catch (error) {
          console.error('WebSocket reconnection failed:', error);
        }
      }
      if (this.keepAliveRunning) await this.pause(KEEP_ALIVE_PAUSE_MS);
    }
  }

  /** Cancels the oldest pending time-out of the message's type ("error": of the failed request's type). */
  protected clearTimeout(type: string, payload: unknown): void {
    let queueType: string | null = type;
    if (type === 'error' && payload !== null && typeof payload === 'object' && !Array.isArray(payload)) {
      const event = (payload as { event?: unknown }).event;
      queueType = typeof event === 'string' && event !== '' ? event : null;
    }
    if (queueType === null) return;
    const handle = this.timeoutIds.get(queueType)?.shift();
    if (handle !== undefined) clearTimeout(handle);
  }

  /**
   * Starts a request time-out, but only for a type that has ever had both a message handler and a
   * time-out handler. The time-out handler is the type's first one at the moment of sending.
   */
  private startRequestTimeout(type: string, timeout: number): void {
    const timeoutHandlers = this.timeoutCallbacks.get(type);
    if (!timeoutHandlers || !this.messageCallbacks.has(type)) return;
    const handler = timeoutHandlers[0];
    const queue = this.entry(this.timeoutIds, type);
    const handle: TimerHandle = setTimeout(() => {
      removeFrom(queue, handle);
      handler?.();
    }, timeout);
    queue.push(handle);
  }

  private entry<V>(map: Map<string, V[]>, type: string): V[] {
    let list = map.get(type);
    if (!list) {
      list = [];
      map.set(type, list);
    }
    return list;
  }

  private pause(ms: number): Promise<void> {
    return new Promise((resolve) => {
      const wake = (): void => {
        clearTimeout(timer);
        this.wakeKeepAlive = null;
        resolve();
      };
      const timer = setTimeout(wake, ms);
      this.wakeKeepAlive = wake;
    });
  }
}

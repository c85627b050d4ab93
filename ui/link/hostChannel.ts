import { getHostBridge } from './hostBridge';

type ChannelCall = { index: number; message: unknown } | { index: number; end: unknown };

function readCall(argument: unknown): ChannelCall | null {
  if (typeof argument !== 'object' || argument === null) return null;
  const { index } = argument as { index?: unknown };
  if (typeof index !== 'number' || !Number.isInteger(index) || index < 0) return null;
  if ('end' in argument || 'message' in argument) return argument as ChannelCall;
  return null;
}

/**
 * Receives results that a host command streams over time. The host calls back with indexed
 * messages and an end marker, possibly out of order; the handler sees each message once, in index
 * order, and the callback is unregistered once everything up to the end marker has been delivered.
 * As a command argument it travels as "__CHANNEL__:<id>".
 */
export class HostChannel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  private nextIndex = 0;
  private readonly early = new Map<number, T>();
  private endIndex: number | null = null;
  private closed = false;

  constructor(onmessage: (message: T) => void = () => {}) {
    const bridge = getHostBridge();
    if (!bridge) throw new Error('Host bridge not available for a channel');
    this.onmessage = onmessage;
    this.id = bridge.transformCallback((argument) => this.receive(argument), false);
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }

  private receive(argument: unknown): void {
    if (this.closed) return;
    const call = readCall(argument);
    if (call === null || call.index < this.nextIndex) {
      console.warn('[host] channel: dropped malformed or repeated call', argument);
      return;
    }
    if ('end' in call) {
      this.endIndex = call.index;
    } else if (call.index === this.nextIndex) {
      this.deliver(call.message as T);
      while (this.early.has(this.nextIndex)) {
        const message = this.early.get(this.nextIndex) as T;
        this.early.delete(this.nextIndex);
        this.deliver(message);
      }
    } else {
      this.early.set(call.index, call.message as T);
    }
    if (this.nextIndex === this.endIndex) this.close();
  }

  private deliver(message: T): void {
    this.nextIndex += 1;
    try {
      this.onmessage(message);
    } catch (error) {
      console.error('[host] channel handler failed:', error);
    }
  }

  /** Stops delivery and unregisters the callback; the command ended without its end marker. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.early.clear();
    getHostBridge()?.unregisterCallback(this.id);
  }
}

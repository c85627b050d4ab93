import { WebSocket } from 'ws';
import { decodeFrame, encodeFrame } from '../frames.ts';

export interface Message {
  type: string;
  payload: unknown;
}

/** A bare protocol client for tests: sends frames and waits for the messages it is after. */
export class TestClient {
  readonly messages: Message[] = [];
  private readonly socket: WebSocket;
  private waiting: Array<{ match: (m: Message) => boolean; resolve: (m: Message) => void }> = [];
  private cursor = 0;
  readonly closed: Promise<void>;

  private constructor(socket: WebSocket) {
    this.socket = socket;
    socket.on('message', (data: Buffer) => {
      const frame = decodeFrame(new Uint8Array(data));
      if (!frame.ok) throw new Error(`bad frame from the simulator: ${frame.reason}`);
      const message = { type: frame.type, payload: frame.payload };
      this.messages.push(message);
      const ready = this.waiting.filter((w) => w.match(message));
      this.waiting = this.waiting.filter((w) => !w.match(message));
      for (const waiter of ready) waiter.resolve(message);
    });
    this.closed = new Promise((resolve) => socket.once('close', () => resolve()));
  }

  static connect(port: number): Promise<TestClient> {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(`ws://localhost:${port}`);
      const client = new TestClient(socket);
      socket.once('open', () => resolve(client));
      socket.once('error', reject);
    });
  }

  send(type: string, payload: unknown = null): void {
    this.socket.send(encodeFrame(type, payload));
  }

  sendRaw(data: Uint8Array | string): void {
    this.socket.send(data);
  }

  /** The next message of the type after the ones already taken with `next`. */
  next(type: string, timeoutMs = 3000): Promise<Message> {
    const found = this.messages.slice(this.cursor).find((m) => m.type === type);
    if (found) {
      this.cursor = this.messages.indexOf(found) + 1;
      return Promise.resolve(found);
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no "${type}" within ${timeoutMs} ms`)), timeoutMs);
      this.waiting.push({
        match: (m) => m.type === type,
        resolve: (m) => {
          clearTimeout(timer);
          this.cursor = this.messages.indexOf(m) + 1;
          resolve(m);
        }
      });
    });
  }

  /** Sends a request and waits for the next message of the answer type. */
  async request(type: string, payload: unknown = null, answerType = type): Promise<Message> {
    this.cursor = this.messages.length;
    const answer = this.next(answerType);
    this.send(type, payload);
    return answer;
  }

  close(): Promise<void> {
    this.socket.terminate();
    return this.closed;
  }
}

import { WebSocketFactory } from './WebSocketFactory';
import type { WebSocketService } from './WebSocketService';

export type RequestOutcome<T = unknown> =
  | { kind: 'answer'; payload: T }
  | { kind: 'error'; error: string }
  | { kind: 'timeout' }
  | { kind: 'sendFailed'; error: unknown };

/** A request that has not settled yet. */
interface Waiting {
  /** Registration order across all requests. */
  readonly seq: number;
  readonly timed: boolean;
  expire(): void;
}

let nextSeq = 0;
const waitingByConnection = new WeakMap<WebSocketService, Map<string, Waiting[]>>();

/** The unsettled requests of one type on one connection, oldest first. */
function waitingOf(connection: WebSocketService, type: string): Waiting[] {
  let byType = waitingByConnection.get(connection);
  if (!byType) {
    byType = new Map();
    waitingByConnection.set(connection, byType);
  }
  let list = byType.get(type);
  if (!list) {
    list = [];
    byType.set(type, list);
  }
  return list;
}

/**
 * A request on its way: `sent` settles when the frame is handed over (rejects when it cannot be), `outcome`
 * as in `request`. `cancel` stops waiting: its handlers go at once and `outcome` never settles, for a
 * request without time-out whose waiter goes away first.
 */
export interface PendingRequest<T = unknown> {
  sent: Promise<void>;
  outcome: Promise<RequestOutcome<T>>;
  cancel(): void;
}

/**
 * Sends a request and settles on whichever comes first: the answer (a message of the same type),
 * an "error" naming the type, the time-out, or a failed send. Answer, error and time-out handlers
 * are registered before sending and all removed on the first outcome. Never rejects.
 */
export function request<T = unknown>(
  type: string,
  payload: unknown = null,
  timeoutMs: number | null = null
): Promise<RequestOutcome<T>> {
  return startRequest<T>(type, payload, timeoutMs).outcome;
}

/** `request`, for a caller that goes on once the frame is sent and follows the outcome later. */
export function startRequest<T = unknown>(
  type: string,
  payload: unknown = null,
  timeoutMs: number | null = null
): PendingRequest<T> {
  let markSent!: () => void;
  let markNotSent!: (error: unknown) => void;
  const sent = new Promise<void>((resolve, reject) => {
    markSent = resolve;
    markNotSent = reject;
  });
  // A caller that only follows the outcome never looks at `sent`; its rejection is not unhandled.
  sent.catch(() => {});
  let cancel = (): void => {};
  const outcome = new Promise<RequestOutcome<T>>((resolve) => {
    let settled = false;
    const removers: Array<() => void> = [];
    const stop = (): boolean => {
      if (settled) return false;
      settled = true;
      for (const remove of removers) remove();
      return true;
    };
    const settle = (outcome: RequestOutcome<T>): void => {
      if (stop()) resolve(outcome);
    };
    cancel = () => void stop();

    let connection: WebSocketService;
    try {
      connection = WebSocketFactory.getInstance();
    } catch (error) {
      markNotSent(error);
      settle({ kind: 'sendFailed', error });
      return;
    }

    const waiting = waitingOf(connection, type);
    const self: Waiting = { seq: nextSeq++, timed: timeoutMs !== null, expire: () => settle({ kind: 'timeout' }) };
    let settledBeforeSeq = Infinity;
    waiting.push(self);
    removers.push(() => {
      waiting.splice(waiting.indexOf(self), 1);
      settledBeforeSeq = nextSeq;
    });

    // The connection calls a type's oldest time-out handler at send time, so this handler also
    // receives the time-outs of requests sent while it waited. Such a call belongs to the oldest of
    // those that still waits for one; a call left over from requests that a shared answer settled
    // finds none and does nothing.
    const onExpiry = (): void => {
      const owner =
        !settled && self.timed
          ? self
          : waiting.find((other) => other.timed && other.seq > self.seq && other.seq < settledBeforeSeq);
      owner?.expire();
    };

    removers.push(
      connection.on(type, (_type, answer) => settle({ kind: 'answer', payload: answer as T })),
      connection.onError(type, (error) => settle({ kind: 'error', error })),
      connection.onTimeout(type, onExpiry)
    );
    connection.send(type, payload, timeoutMs).then(markSent, (error: unknown) => {
      markNotSent(error);
      settle({ kind: 'sendFailed', error });
    });
  });
  return { sent, outcome, cancel };
}

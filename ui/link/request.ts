import { WebSocketFactory } from './WebSocketFactory';
import type { WebSocketService } from './WebSocketService';

export type RequestOutcome<T = unknown> =
  | { kind: 'answer'; payload: T }
  | { kind: 'error'; error: string }
  | { kind: 'timeout' }
  | { kind: 'sendFailed'; error: unknown };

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
  return new Promise((resolve) => {
    let settled = false;
    const removers: Array<() => void> = [];
    // The connection binds a time-out to the type's first time-out handler at send time, so with two
    // requests of one type in flight a timer may still call the handler of one that has settled.
    const settle = (outcome: RequestOutcome<T>): void => {
      if (settled) return;
      settled = true;
      for (const remove of removers) remove();
      resolve(outcome);
    };

    let connection: WebSocketService;
    try {
      connection = WebSocketFactory.getInstance();
    } catch (error) {
      settle({ kind: 'sendFailed', error });
      return;
    }
    removers.push(
      connection.on(type, (_type, answer) => settle({ kind: 'answer', payload: answer as T })),
      connection.onError(type, (error) => settle({ kind: 'error', error })),
      connection.onTimeout(type, () => settle({ kind: 'timeout' }))
    );
    connection.send(type, payload, timeoutMs).catch((error: unknown) => settle({ kind: 'sendFailed', error }));
  });
}

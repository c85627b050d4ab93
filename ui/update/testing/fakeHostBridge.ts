/**
 * A stand-in for the host's page bridge for tests, speaking the bridge's wire form: each `invoke`
 * travels as the JSON text of {cmd, args} (so a HostChannel argument arrives as "__CHANNEL__:<id>"),
 * results come back through JSON, failures as an error text, and host-to-page calls reach the
 * function registered with `transformCallback` with one JSON argument.
 * No test-framework imports, so that browser-side harnesses can use the same form.
 */

export type HostCommandHandler = (args: Record<string, unknown>) => unknown;

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

/** The host's end of a channel: messages carry increasing indices, `end` sends the end marker. */
export interface FakeChannelSender {
  send(message: unknown): void;
  end(): void;
}

const CHANNEL_PREFIX = '__CHANNEL__:';

const throughJson = <T>(value: T): T => JSON.parse(JSON.stringify(value));

export class FakeHostBridge {
  /** Every call as the host received it. */
  readonly calls: HostCall[] = [];
  private readonly handlers = new Map<string, HostCommandHandler>();
  private readonly callbacks = new Map<number, { fn: (argument: unknown) => void; once: boolean }>();
  private nextCallbackId = 1;

  /** The object the page sees as `window.hostBridge`. */
  readonly bridge = {
    invoke: (cmd: string, args: Record<string, unknown> = {}, _options?: unknown): Promise<unknown> =>
      this.dispatch(JSON.stringify({ cmd, args })),
    transformCallback: (fn: (argument: unknown) => void, once = false): number => {
      const id = this.nextCallbackId++;
      this.callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback: (id: number): void => {
      this.callbacks.delete(id);
    }
  };

  /** Answers `cmd` with the handler's result; a throwing handler makes the call fail with its message. */
  handle(cmd: string, handler: HostCommandHandler): void {
    this.handlers.set(cmd, handler);
  }

  callsOf(cmd: string): HostCall[] {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  hasCallback(id: number): boolean {
    return this.callbacks.has(id);
  }

  /** Calls the page function registered under `id`, as the host does. */
  callBack(id: number, argument: unknown): void {
    const entry = this.callbacks.get(id);
    if (!entry) throw new Error(`no page callback ${id}`);
    if (entry.once) this.callbacks.delete(id);
    entry.fn(throughJson(argument));
  }

  /** The host's end of a channel that a call received as an argument. */
  channel(serialised: unknown): FakeChannelSender {
    if (typeof serialised !== 'string' || !serialised.startsWith(CHANNEL_PREFIX)) {
      throw new Error(`not a channel argument: ${String(serialised)}`);
    }
    const id = Number(serialised.slice(CHANNEL_PREFIX.length));
    let index = 0;
    return {
      send: (message) => this.callBack(id, { index: index++, message }),
      end: () => this.callBack(id, { index, end: true })
    };
  }

  private async dispatch(wire: string): Promise<unknown> {
    const { cmd, args } = JSON.parse(wire) as HostCall;
    this.calls.push({ cmd, args });
    const handler = this.handlers.get(cmd);
    if (!handler) throw `command not available: ${cmd}`;
    let result: unknown;
    try {
      result = await handler(args);
    } catch (failure) {
      throw failure instanceof Error ? failure.message : String(failure);
    }
    return result === undefined ? null : throughJson(result);
  }
}

type BridgeHolder = { hostBridge?: FakeHostBridge['bridge'] };
const scope = globalThis as { window?: BridgeHolder };
let createdWindow = false;

/** Puts a fresh fake bridge into the page (a bare `window` is created where there is none, as in Node). */
export function installFakeHostBridge(): FakeHostBridge {
  const fake = new FakeHostBridge();
  if (!scope.window) {
    scope.window = {};
    createdWindow = true;
  }
  scope.window.hostBridge = fake.bridge;
  return fake;
}

export function removeFakeHostBridge(): void {
  if (createdWindow) delete scope.window;
  else if (scope.window) delete scope.window.hostBridge;
  createdWindow = false;
}

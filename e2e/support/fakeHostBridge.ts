import type { Page } from '@playwright/test';

export type HostCommandHandler = (args: Record<string, unknown>) => unknown;

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

const INVOKE_BINDING = '__e2eHostInvoke';
const CALLBACKS_GLOBAL = '__e2eHostCallbacks';

/** Answers of a host with no update pending; tests replace any of them with `handle`. */
const defaultHandlers: Record<string, HostCommandHandler> = {
  'plugin:app|version': () => '1.0.0',
  updater_env_info: () => 'fake host bridge of the end-to-end tests',
  'plugin:updater|check': () => null,
  toggle_fullscreen: () => null,
  toggle_devtools: () => null
};

/**
 * A stand-in for the host's command bridge, speaking its wire form: each invoke travels as one JSON
 * text {cmd, args} (so a HostChannel argument arrives as "__CHANNEL__:<id>"), the reply is the
 * result as JSON or a rejection with the host's error text, and host-to-page calls reach the
 * function registered with transformCallback with one JSON argument.
 */
export class FakeHost {
  readonly calls: HostCall[] = [];
  private readonly handlers = new Map<string, HostCommandHandler>(Object.entries(defaultHandlers));

  constructor(private readonly page: Page) {}

  /** Sets how the host answers a command: return a result, or throw to reject with the error's text. */
  handle(cmd: string, handler: HostCommandHandler): void {
    this.handlers.set(cmd, handler);
  }

  /** Calls of one command so far. */
  callsOf(cmd: string): HostCall[] {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  /** Injects the bridge into every page loaded from now on. */
  async install(): Promise<void> {
    await this.page.exposeFunction(INVOKE_BINDING, (text: string) => this.invoke(text));
    await this.page.addInitScript(
      ([binding, callbacksName]) => {
        const callbacks = new Map<number, (argument: unknown) => void>();
        let nextId = 1;
        const page = window as unknown as Record<string, unknown>;
        page[callbacksName] = callbacks;
        page.hostBridge = {
          async invoke(cmd: string, args: Record<string, unknown> = {}) {
            const call = page[binding] as (text: string) => Promise<string>;
            const reply = JSON.parse(await call(JSON.stringify({ cmd, args }))) as { ok: boolean; value?: unknown; error?: string };
            // The host rejects with its error text, not with an Error object.
            if (!reply.ok) throw reply.error;
            return reply.value ?? null;
          },
          transformCallback(fn: (argument: unknown) => void, once = false) {
            const id = nextId++;
            callbacks.set(id, (argument) => {
              if (once) callbacks.delete(id);
              fn(argument);
            });
            return id;
          },
          unregisterCallback(id: number) {
            callbacks.delete(id);
          }
        };
      },
      [INVOKE_BINDING, CALLBACKS_GLOBAL] as const
    );
  }

  /** Calls a page function registered with transformCallback, as the host does. */
  async callBack(id: number, argument: unknown): Promise<void> {
    await this.page.evaluate(
      ([callbacksName, callbackId, json]) => {
        const callbacks = (window as unknown as Record<string, Map<number, (argument: unknown) => void>>)[callbacksName];
        callbacks.get(callbackId)?.(JSON.parse(json));
      },
      [CALLBACKS_GLOBAL, id, JSON.stringify(argument)] as const
    );
  }

  /** The host's end of a channel that a call received as an argument ("__CHANNEL__:<id>"). */
  channel(argument: unknown): { send(message: unknown): Promise<void>; end(): Promise<void> } {
    const match = typeof argument === 'string' ? /^__CHANNEL__:(\d+)$/.exec(argument) : null;
    if (!match) throw new Error(`not a channel argument: ${JSON.stringify(argument)}`);
    const id = Number(match[1]);
    let index = 0;
    return {
      send: (message) => this.callBack(id, { index: index++, message }),
      end: () => this.callBack(id, { index, end: true })
    };
  }

  private async invoke(text: string): Promise<string> {
    const { cmd, args } = JSON.parse(text) as HostCall;
    this.calls.push({ cmd, args });
    const handler = this.handlers.get(cmd);
    if (!handler) return JSON.stringify({ ok: false, error: `command not available: ${cmd}` });
    try {
      return JSON.stringify({ ok: true, value: (await handler(args ?? {})) ?? null });
    } catch (error) {
      return JSON.stringify({ ok: false, error: error instanceof Error ? error.message : String(error) });
    }
  }
}

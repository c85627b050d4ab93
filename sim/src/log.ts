import { quietMessageTypes } from '../../ui/link/protocol.ts';

export type LogSink = (line: string) => void;

/** Incoming types whose payload is the operator's password. */
const secretPayloadTypes: ReadonlySet<string> = new Set(['unlock']);
const MAX_PAYLOAD_CHARS = 400;

function render(payload: unknown): string {
  if (payload === null || payload === undefined) return '';
  let text: string;
  try {
    text = JSON.stringify(payload, (_key, value: unknown) =>
      value instanceof Uint8Array ? `<${value.length} bytes>` : value
    );
  } catch {
    // Too deep for the stack, or a value JSON has no form for: the payload comes from a client.
    return '<payload not printable>';
  }
  return text.length > MAX_PAYLOAD_CHARS ? `${text.slice(0, MAX_PAYLOAD_CHARS)}…` : text;
}

function clock(): string {
  const now = new Date();
  const two = (n: number): string => String(n).padStart(2, '0');
  return `${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}.${String(now.getMilliseconds()).padStart(3, '0')}`;
}

/** The simulator's log: one "[sim]" line per event; secrets are masked, keep-alive is never shown. */
export class SimLog {
  constructor(
    private readonly sink: LogSink,
    private readonly messages = true
  ) {}

  info(text: string): void {
    this.sink(`${clock()} [sim] ${text}`);
  }

  received(client: number, type: string, payload: unknown): void {
    if (!this.messages || quietMessageTypes.has(type)) return;
    const shown = secretPayloadTypes.has(type) && payload !== null ? '***' : render(payload);
    this.info(`#${client} ← ${type} ${shown}`.trimEnd());
  }

  sent(target: string, type: string, payload: unknown): void {
    if (!this.messages || type === 'pong') return;
    if (type === 'image_datas' && Array.isArray(payload)) {
      const slots = payload.map((record: { perspective?: unknown; index?: unknown }) => `${record.perspective}:${record.index}`);
      this.info(`${target} → image_datas ${payload.length} image(s) [${slots.join(', ')}]`);
      return;
    }
    this.info(`${target} → ${type} ${render(payload)}`.trimEnd());
  }
}

/** Outgoing types whose payload is a secret (the operator's password). */
const secretPayloadTypes: ReadonlySet<string> = new Set(['unlock']);

/**
 * How much of a payload a log line shows. The web view writes every console line to the host's output;
 * a backend that sends megabytes in one value must not turn each frame into megabytes of log.
 */
export const LOG_PAYLOAD_CHARS = 4096;

/** Collects text up to the limit and then refuses more, so that no value is ever written out whole. */
class BoundedText {
  private readonly parts: string[] = [];
  private left = LOG_PAYLOAD_CHARS;
  /** Something did not fit. */
  cut = false;

  /** More than can still be shown: a longer string is cut before it is escaped. */
  get room(): number {
    return this.left + 1;
  }

  add(text: string): void {
    if (this.cut) return;
    if (text.length > this.left) {
      this.parts.push(text.slice(0, this.left));
      this.left = 0;
      this.cut = true;
    } else {
      this.parts.push(text);
      this.left -= text.length;
    }
  }

  text(): string {
    return this.parts.join('');
  }
}

/** JSON text of a decoded value, written only as far as the limit; byte arrays show as their size. */
function writeJson(value: unknown, out: BoundedText): void {
  if (out.cut) return;
  if (value === null || value === undefined || typeof value === 'function' || typeof value === 'symbol') {
    out.add('null');
  } else if (typeof value === 'string') {
    out.add(JSON.stringify(value.slice(0, out.room)));
  } else if (typeof value === 'bigint') {
    out.add(String(value));
  } else if (typeof value !== 'object') {
    out.add(JSON.stringify(value));
  } else if (value instanceof Uint8Array) {
    out.add(`"<${value.byteLength} bytes>"`);
  } else if (value instanceof Date) {
    out.add(JSON.stringify(Number.isNaN(value.getTime()) ? null : value.toISOString()));
  } else if (Array.isArray(value)) {
    out.add('[');
    for (let i = 0; i < value.length && !out.cut; i += 1) {
      if (i > 0) out.add(',');
      writeJson(value[i], out);
    }
    out.add(']');
  } else {
    out.add('{');
    let first = true;
    for (const key in value) {
      if (out.cut) break;
      if (!Object.hasOwn(value, key)) continue;
      const field = (value as Record<string, unknown>)[key];
      if (field === undefined || typeof field === 'function') continue;
      out.add(`${first ? '' : ','}${JSON.stringify(key)}:`);
      first = false;
      writeJson(field, out);
    }
    out.add('}');
  }
}

/**
 * What a log line shows for a message's payload: an empty text for none, a mask for secrets, texts as
 * they are and records and lists as JSON text (the host's output is plain text, where an object
 * argument would only read "[object Object]"). Longer than the limit, it is cut and says how many bytes
 * the whole message had.
 */
export function payloadForLog(type: string, payload: unknown, messageBytes: number): unknown {
  if (payload === null || payload === undefined) return '';
  if (secretPayloadTypes.has(type)) return '***';
  if (typeof payload !== 'object' && typeof payload !== 'string') return payload;
  const out = new BoundedText();
  if (typeof payload === 'string') out.add(payload.slice(0, out.room));
  else writeJson(payload, out);
  return out.cut ? `${out.text()}… ${messageBytes} bytes` : out.text();
}

/** The longest message type a log line shows whole; the protocol's own types are far shorter. */
export const LOG_TYPE_CHARS = 64;

/** A message type as a log line shows it: the type a backend sent may be of any length. */
export function typeForLog(type: string): string {
  return type.length <= LOG_TYPE_CHARS ? type : `${type.slice(0, LOG_TYPE_CHARS)}… (${type.length} characters)`;
}

/** A received value that is dropped, as text for the line that says so: JSON text, cut at the limit. */
export function valueForLog(value: unknown): string {
  const out = new BoundedText();
  writeJson(value, out);
  return out.cut ? `${out.text()}…` : out.text();
}

/**
 * A station's error text as the callers of a request get it: they show it to the operator and log it
 * again, so a backend's megabyte-long text is cut at the log limit here, once for all of them.
 */
export function stationErrorText(error: string): string {
  return error.length <= LOG_PAYLOAD_CHARS ? error : `${error.slice(0, LOG_PAYLOAD_CHARS)}…`;
}

/** Outgoing types whose payload is a secret (the operator's password). */
const secretPayloadTypes: ReadonlySet<string> = new Set(['unlock']);

function bytesAsSize(_key: string, value: unknown): unknown {
  return value instanceof Uint8Array ? `<${value.byteLength} bytes>` : value;
}

/**
 * What a log line shows for a message's payload: an empty text for none, a mask for secrets, and records
 * and lists as JSON text. The web view forwards console lines to the host's output as plain text, where
 * an object argument would only read "[object Object]".
 */
export function payloadForLog(type: string, payload: unknown): unknown {
  if (payload === null || payload === undefined) return '';
  if (secretPayloadTypes.has(type)) return '***';
  if (typeof payload !== 'object') return payload;
  return JSON.stringify(payload, bytesAsSize);
}

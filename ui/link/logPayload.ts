/** Outgoing types whose payload is a secret (the operator's password). */
const secretPayloadTypes: ReadonlySet<string> = new Set(['unlock']);

/** What a log line shows for a message's payload: an empty text for none, a mask for secrets. */
export function payloadForLog(type: string, payload: unknown): unknown {
  if (payload === null || payload === undefined) return '';
  return secretPayloadTypes.has(type) ? '***' : payload;
}

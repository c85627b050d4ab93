import { decode, encode } from '@msgpack/msgpack';

export type DecodedFrame = { ok: true; type: string; payload: unknown } | { ok: false; reason: string };

/** One frame, [type, payload]: the encoder's own view, never its shared buffer. */
export function encodeFrame(type: string, payload: unknown): Uint8Array {
  return encode([type, payload ?? null]);
}

/** Decodes a frame; anything but the list [text, payload] is rejected with a reason for the log. */
export function decodeFrame(data: Uint8Array): DecodedFrame {
  let value: unknown;
  try {
    value = decode(data);
  } catch (error) {
    return { ok: false, reason: `not MessagePack (${error instanceof Error ? error.message : String(error)})` };
  }
  if (!Array.isArray(value) || value.length !== 2) {
    return { ok: false, reason: 'not the list [type, payload]' };
  }
  const [type, payload] = value;
  if (typeof type !== 'string' || type === '') return { ok: false, reason: 'its type is not a text' };
  return { ok: true, type, payload };
}

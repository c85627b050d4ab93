import { decode, encode } from '@msgpack/msgpack';
import { keepMapOrder } from './mapOrder';
import { orderedMessageTypes } from './protocol';

/** Encoded frame bytes: a view on a plain (non-shared) buffer, as the socket's `send` expects. */
export type FrameBytes = Uint8Array<ArrayBuffer>;

/** One decoded frame: the message type and its payload (null when the frame carries none). */
export interface Frame {
  type: string;
  payload: unknown;
}

function causeText(cause: unknown): string {
  return cause instanceof Error ? cause.message : String(cause);
}

/**
 * Encodes [type, payload]. Returns the encoder's own Uint8Array: hand that view to the socket, never
 * its `.buffer`, which is a larger shared scratch buffer.
 */
export function encodeFrame(type: string, payload: unknown): FrameBytes {
  try {
    return encode([type, payload]);
  } catch (cause) {
    console.error('MessagePack encode error:', cause);
    throw new Error(`Failed to encode MessagePack: ${causeText(cause)}`);
  }
}

function decodeValue(data: unknown): unknown {
  try {
    if (!(data instanceof ArrayBuffer) && !ArrayBuffer.isView(data)) {
      throw new TypeError(`expected binary data, got ${typeof data}`);
    }
    return decode(data);
  } catch (cause) {
    console.error('MessagePack decode error:', cause);
    throw new Error(`Failed to decode MessagePack: ${causeText(cause)}`);
  }
}

/** A frame whose map order cannot be read is still a frame; only its maps keep the plain key order. */
function keepOrder(data: ArrayBuffer | ArrayBufferView, value: unknown): void {
  const bytes = data instanceof ArrayBuffer ? new Uint8Array(data) : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  try {
    keepMapOrder(bytes, value);
  } catch (cause) {
    console.error('MessagePack map order unreadable:', cause);
  }
}

function describe(value: unknown): string {
  if (Array.isArray(value)) return `a list starting with ${value.length === 0 ? 'nothing' : typeof value[0]}`;
  if (value === null) return 'nil';
  return typeof value === 'object' ? 'a map' : `a ${typeof value}`;
}

/**
 * Decodes one frame from a byte buffer or byte view. Only a list whose first element is a text is a
 * message; anything else (a bare text, a map with keys "0" and "1", a number) is rejected.
 */
export function decodeFrame(data: unknown): Frame {
  const value = decodeValue(data);
  if (!Array.isArray(value) || typeof value[0] !== 'string') {
    throw new Error(`Invalid frame: expected [type, payload], got ${describe(value)}`);
  }
  if (orderedMessageTypes.has(value[0])) keepOrder(data as ArrayBuffer | ArrayBufferView, value);
  return { type: value[0], payload: value.length > 1 ? value[1] : null };
}

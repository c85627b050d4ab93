import { encode } from '@msgpack/msgpack';

/** Bytes already encoded, placed into a hand-built frame as they are. */
export class Packed {
  constructor(readonly bytes: Uint8Array) {}
}

function packValue(value: unknown): Uint8Array {
  return value instanceof Packed ? value.bytes : encode(value);
}

function concatBytes(parts: Uint8Array[]): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/**
 * A MessagePack map with its entries in exactly this order (the encoder would write a plain object's
 * integer-like keys first). Keys that are numbers travel as integers.
 */
export function packMap(entries: Array<[string | number, unknown]>): Packed {
  const head = entries.length < 16 ? [0x80 | entries.length] : [0xde, entries.length >> 8, entries.length & 0xff];
  return new Packed(concatBytes([new Uint8Array(head), ...entries.flatMap(([key, value]) => [encode(key), packValue(value)])]));
}

/** A MessagePack list of these items (16-bit length form); items may be `packMap` maps. */
export function packList(items: unknown[]): Packed {
  return new Packed(concatBytes([new Uint8Array([0xdc, items.length >> 8, items.length & 0xff]), ...items.map(packValue)]));
}

/** A hand-built frame [type, payload]; the payload may hold `packMap` maps. */
export function packFrame(type: string, payload: unknown): Uint8Array<ArrayBuffer> {
  return concatBytes([new Uint8Array([0x92]), encode(type), packValue(payload)]);
}

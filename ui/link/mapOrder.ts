/**
 * Wire order of decoded MessagePack maps. A map decodes into a plain object, and JavaScript lists an
 * object's integer-like keys ("1", "10") first and ascending, whatever order the sender used. Where the
 * order means something (field lists, choice lists), the decoded frame is walked once more over its
 * bytes and every decoded map's keys are kept in wire order beside it.
 */

const wireOrder = new WeakMap<object, readonly string[]>();

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The record's entries in the order the sender wrote them (plain key order for records built here). */
export function orderedEntries<T = unknown>(record: Record<string, T>): Array<[string, T]> {
  const order = wireOrder.get(record);
  if (!order) return Object.entries(record);
  return order.filter((key) => Object.hasOwn(record, key)).map((key) => [key, record[key]]);
}

const utf8 = new TextDecoder();

/** Reads the bytes of a value that the decoder has already accepted, so they are well formed. */
class Walker {
  private pos = 0;
  private readonly view: DataView;

  constructor(private readonly bytes: Uint8Array) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  private u8(): number {
    return this.view.getUint8(this.pos++);
  }

  private uint(width: 1 | 2 | 4): number {
    const at = this.pos;
    this.pos += width;
    if (width === 1) return this.view.getUint8(at);
    return width === 2 ? this.view.getUint16(at) : this.view.getUint32(at);
  }

  /** A map key as the decoder turned it into a property name: a text, or a number written as text. */
  private key(): string {
    const head = this.u8();
    if (head <= 0x7f) return String(head);
    if (head >= 0xe0) return String(head - 0x100);
    if (head >= 0xa0 && head <= 0xbf) return this.text(head & 0x1f);
    const at = this.pos;
    const v = this.view;
    switch (head) {
      case 0xd9: return this.text(this.uint(1));
      case 0xda: return this.text(this.uint(2));
      case 0xdb: return this.text(this.uint(4));
      case 0xcc: this.pos += 1; return String(v.getUint8(at));
      case 0xcd: this.pos += 2; return String(v.getUint16(at));
      case 0xce: this.pos += 4; return String(v.getUint32(at));
      case 0xcf: this.pos += 8; return String(Number(v.getBigUint64(at)));
      case 0xd0: this.pos += 1; return String(v.getInt8(at));
      case 0xd1: this.pos += 2; return String(v.getInt16(at));
      case 0xd2: this.pos += 4; return String(v.getInt32(at));
      case 0xd3: this.pos += 8; return String(Number(v.getBigInt64(at)));
      case 0xca: this.pos += 4; return String(v.getFloat32(at));
      case 0xcb: this.pos += 8; return String(v.getFloat64(at));
      default: throw new Error(`map key of type byte 0x${head.toString(16)}`);
    }
  }

  /** Reads the length first: `pos += uint()` would add it to the position from before the length. */
  private skip(length: number): void {
    this.pos += length;
  }

  private text(length: number): string {
    const start = this.pos;
    this.pos += length;
    // Keys are short and mostly ASCII; for them the text decoder's setup costs more than the key.
    if (length <= 32) {
      let text = '';
      for (let at = start; at < this.pos; at++) {
        const byte = this.bytes[at];
        if (byte >= 0x80) return utf8.decode(this.bytes.subarray(start, this.pos));
        text += String.fromCharCode(byte);
      }
      return text;
    }
    return utf8.decode(this.bytes.subarray(start, this.pos));
  }

  /** Walks one value; `decoded` is what the decoder made of these bytes. */
  value(decoded: unknown): void {
    const head = this.u8();
    if (head >= 0x80 && head <= 0x8f) return this.map(head & 0x0f, decoded);
    if (head >= 0x90 && head <= 0x9f) return this.array(head & 0x0f, decoded);
    if (head <= 0x7f || head >= 0xe0 || head === 0xc0 || head === 0xc2 || head === 0xc3) return;
    if (head >= 0xa0 && head <= 0xbf) {
      this.pos += head & 0x1f;
      return;
    }
    switch (head) {
      case 0xde: return this.map(this.uint(2), decoded);
      case 0xdf: return this.map(this.uint(4), decoded);
      case 0xdc: return this.array(this.uint(2), decoded);
      case 0xdd: return this.array(this.uint(4), decoded);
      case 0xc4: case 0xd9: return this.skip(this.uint(1));
      case 0xc5: case 0xda: return this.skip(this.uint(2));
      case 0xc6: case 0xdb: return this.skip(this.uint(4));
      case 0xc7: return this.skip(this.uint(1) + 1);
      case 0xc8: return this.skip(this.uint(2) + 1);
      case 0xc9: return this.skip(this.uint(4) + 1);
      case 0xcc: case 0xd0: this.pos += 1; return;
      case 0xcd: case 0xd1: this.pos += 2; return;
      case 0xca: case 0xce: case 0xd2: this.pos += 4; return;
      case 0xcb: case 0xcf: case 0xd3: this.pos += 8; return;
      case 0xd4: this.pos += 2; return;
      case 0xd5: this.pos += 3; return;
      case 0xd6: this.pos += 5; return;
      case 0xd7: this.pos += 9; return;
      case 0xd8: this.pos += 17; return;
      default: throw new Error(`type byte 0x${head.toString(16)}`);
    }
  }

  private array(size: number, decoded: unknown): void {
    const items = Array.isArray(decoded) ? decoded : [];
    for (let i = 0; i < size; i++) this.value(items[i]);
  }

  private map(size: number, decoded: unknown): void {
    const record = isRecord(decoded) ? decoded : null;
    const keys: string[] = [];
    for (let i = 0; i < size; i++) {
      const key = this.key();
      keys.push(key);
      this.value(record?.[key]);
    }
    // A repeated key keeps its first place, as it does in the decoded object.
    if (record) wireOrder.set(record, new Set(keys).size === keys.length ? keys : [...new Set(keys)]);
  }
}

/** Gives every map inside `decoded` its keys in the order of `bytes`, the bytes it was decoded from. */
export function keepMapOrder(bytes: Uint8Array, decoded: unknown): void {
  new Walker(bytes).value(decoded);
}

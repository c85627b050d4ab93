// Hostile frames for the backend connection, from a seeded generator: random bytes, cut frames, headers
// that claim huge lengths, text frames, values that are not the list [type, payload], unknown and odd
// type names, every message type with payloads of the wrong types, NaN and huge numbers, "__proto__"
// keys, nesting up to 100,000 deep and values of 1 to 8 MB.
import { encode } from '@msgpack/msgpack';
import { serverMessageTypes } from '../../ui/link/protocol.ts';
import { Packed, packFrame } from '../../ui/link/testing/packedFrames.ts';
import type { Random } from '../../sim/src/random.ts';

export type HostileFrame = { kind: string; data: Uint8Array | string };

const bytes = (...values: number[]) => Uint8Array.from(values);
/** The list [type, payload] with the payload's bytes as they are. */
const framed = (type: string, payload: Uint8Array) => packFrame(type, new Packed(payload));

/** A map with an own "__proto__" key, as a hostile encoder sends it. */
const protoPolluting = (): Record<string, unknown> => JSON.parse('{"__proto__": {"polluted": true}, "constructor": {"prototype": {"polluted": true}}}');

const wrongValues = (random: Random): unknown[] => [
  42,
  -1,
  'text',
  '',
  true,
  [],
  [1, 'a', null],
  {},
  { unexpected: [1, 2, 3] },
  Number.NaN,
  Number.POSITIVE_INFINITY,
  -Number.MAX_VALUE,
  2 ** 53 + random.int(1, 1000),
  protoPolluting(),
  { title: 42, message: [], text: {}, state: 7, modus: null, perspective: 'x', index: -Infinity, annotations: 'none', locked: 'yes' },
  [{ perspective: Number.NaN, index: 1e308, annotations: [{ label: 42, coordinates: 'x' }] }],
  'x'.repeat(random.int(1000, 100_000))
];

/** Bytes of a value nested `depth` deep: lists, or maps keyed "a". */
function deeplyNested(depth: number, maps: boolean): Uint8Array {
  const unit = maps ? [0x81, 0xa1, 0x61] : [0x91];
  const out = new Uint8Array(depth * unit.length + 1);
  for (let i = 0; i < depth; i++) out.set(unit, i * unit.length);
  out[out.length - 1] = 0xc0;
  return out;
}

/** Headers of a string, binary, list or map that claim about 4 GB and bring a few bytes. */
const hugeClaims = [bytes(0xdb, 0xff, 0xff, 0xff, 0xff, 0x61), bytes(0xc6, 0xff, 0xff, 0xff, 0xf0, 1, 2), bytes(0xdd, 0x7f, 0xff, 0xff, 0xff, 0xc0), bytes(0xdf, 0xff, 0xff, 0xff, 0xff, 0xa1, 0x61)];

const oddTypes = ['', ' ', '__proto__', 'constructor', 'toString', 'hasOwnProperty', 'CONFIG', 'conf\u0000ig', 'config ', 'ïñfo_téxt', 'x'.repeat(70_000), 'new_cycle\n', 'unknown_type'];

type Generator = { kind: string; weight: number; make: (random: Random) => Uint8Array | string };

const generators: Generator[] = [
  { kind: 'random bytes', weight: 10, make: (random) => Uint8Array.from({ length: random.int(1, 300) }, () => random.int(0, 255)) },
  {
    kind: 'cut frame',
    weight: 10,
    make: (random) => {
      const whole = encode([random.pick(serverMessageTypes), { text: 'abc', perspective: 1, list: [1, 2, 3, 4] }]);
      return whole.slice(0, random.int(1, whole.length - 1));
    }
  },
  { kind: 'claimed huge length', weight: 6, make: (random) => (random.chance(0.5) ? random.pick(hugeClaims) : framed(random.pick(serverMessageTypes), random.pick(hugeClaims))) },
  { kind: 'text frame', weight: 5, make: (random) => random.pick(['["info_text",{"text":"x"}]', 'config', '', '\u0000\u0001', 'x'.repeat(random.int(1, 5000))]) },
  { kind: 'not a list', weight: 8, make: (random) => encode(random.pick([42, 'config', null, true, { 0: 'info_text', 1: { text: 'x' } }, { type: 'config' }, 1.5, ['config'], ['config', null, 'extra']])) },
  { kind: 'odd type name', weight: 8, make: (random) => encode([random.pick<unknown>([...oddTypes, 7, null, ['config'], { a: 1 }, Number.NaN]), { text: 'x' }]) },
  { kind: 'known type, wrong payload', weight: 40, make: (random) => encode([random.pick(serverMessageTypes), random.pick(wrongValues(random))]) },
  { kind: 'NaN and huge numbers', weight: 6, make: (random) => framed(random.pick(serverMessageTypes), random.pick([bytes(0xcb, 0x7f, 0xf8, 0, 0, 0, 0, 0, 0), bytes(0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff), bytes(0xd3, 0x80, 0, 0, 0, 0, 0, 0, 0), bytes(0xcb, 0x7f, 0xef, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff)])) },
  { kind: 'deep nesting', weight: 2, make: (random) => framed(random.pick(serverMessageTypes), deeplyNested(random.pick([1000, 10_000, 100_000]), random.chance(0.5))) },
  {
    kind: 'value of 1 to 8 MB',
    weight: 1,
    make: (random) => {
      const size = random.int(1, 8) * 1024 * 1024;
      const type = random.pick(serverMessageTypes);
      return random.chance(0.5) ? encode([type, { text: 'y'.repeat(size), message: 'z' }]) : encode([type, new Uint8Array(size)]);
    }
  }
];

const totalWeight = generators.reduce((total, generator) => total + generator.weight, 0);

/** The next hostile frame. */
export function hostileFrame(random: Random): HostileFrame {
  let pick = random.next() * totalWeight;
  for (const generator of generators) {
    pick -= generator.weight;
    if (pick < 0) return { kind: generator.kind, data: generator.make(random) };
  }
  const last = generators.at(-1)!;
  return { kind: last.kind, data: last.make(random) };
}

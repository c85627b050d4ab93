import { encode } from '@msgpack/msgpack';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { decodeFrame, encodeFrame } from './codec';

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

describe('decodeFrame', () => {
  it.each([
    ['a message with its payload', ['lock', { a: 1 }], { type: 'lock', payload: { a: 1 } }],
    ['a message without payload', ['unlock'], { type: 'unlock', payload: null }],
    ['a message with a nil payload', ['lock', null], { type: 'lock', payload: null }]
  ])('takes %s', (_case, value, frame) => {
    const bytes = encode(value);
    expect(decodeFrame(bytes), 'from a byte view').toEqual(frame);
    expect(decodeFrame(bytes.slice().buffer), 'from an ArrayBuffer').toEqual(frame);
  });

  it.each([
    ['a bare text', 'lock', 'got a string'],
    ['a map with the keys of a list', { 0: 'lock', 1: null }, 'got a map'],
    ['a list starting with a number', [7, 'lock'], 'got a list starting with number'],
    ['an empty list', [], 'got a list starting with nothing'],
    ['nil', null, 'got nil'],
    ['a number', 42, 'got a number']
  ])('refuses %s as a message', (_case, value, detail) => {
    expect(() => decodeFrame(encode(value))).toThrow(`Invalid frame: expected [type, payload], ${detail}`);
  });

  it.each([
    ['a text frame', '["lock",null]', 'expected binary data, got string'],
    ['bytes that are no MessagePack', new Uint8Array([0xc1]), 'Failed to decode MessagePack']
  ])('refuses %s before reading it', (_case, data, detail) => {
    expect(() => decodeFrame(data)).toThrow(detail);
  });

  it('reads what encodeFrame wrote', () => {
    expect(decodeFrame(encodeFrame('config', { is_locked: true }))).toEqual({ type: 'config', payload: { is_locked: true } });
  });
});

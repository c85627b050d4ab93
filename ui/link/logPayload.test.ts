import { describe, expect, it } from 'vitest';
import { LOG_PAYLOAD_CHARS, LOG_TYPE_CHARS, payloadForLog, typeForLog } from './logPayload';

const big = 'x'.repeat(8 * 1024 * 1024);

describe('payloadForLog', () => {
  it.each([
    ['config', null, ''],
    ['product_type', 'Gehäuse G-100', 'Gehäuse G-100'],
    ['is_online', false, false],
    ['unlock', 'geheim', '***'],
    ['recording_state', { modus: 'default', state: 'ready', station: 2 }, '{"modus":"default","state":"ready","station":2}'],
    ['image_datas', [{ perspective: 1, image: new Uint8Array(3) }], '[{"perspective":1,"image":"<3 bytes>"}]'],
    ['info_text', { at: new Date(Date.UTC(2026, 0, 2)), n: 10n, gone: undefined }, '{"at":"2026-01-02T00:00:00.000Z","n":10}'],
    ['info_text', 'a'.repeat(LOG_PAYLOAD_CHARS), 'a'.repeat(LOG_PAYLOAD_CHARS)]
  ])('%s, case %#', (type, payload, shown) => {
    expect(payloadForLog(type, payload, 100)).toEqual(shown);
  });

  it.each([
    ['a text', big],
    ['a record holding a text', { modus: 'default', message: big }],
    ['a list of many numbers', Array.from({ length: 200_000 }, (_, i) => i)],
    ['a map of many keys', Object.fromEntries(Array.from({ length: 50_000 }, (_, i) => [`k${i}`, i]))],
    ['deep nesting', JSON.parse('['.repeat(9000) + ']'.repeat(9000))]
  ])('cuts %s to the limit and names the size of the whole message', (_what, payload) => {
    const shown = payloadForLog('recording_state', payload, 8_388_621) as string;
    expect(shown.endsWith('… 8388621 bytes')).toBe(true);
    expect(shown.length).toBe(LOG_PAYLOAD_CHARS + '… 8388621 bytes'.length);
  });

  it('starts the cut text as the JSON text of the payload starts', () => {
    const shown = payloadForLog('recording_state', { modus: 'default', message: big }, 1) as string;
    expect(shown.startsWith('{"modus":"default","message":"xxx')).toBe(true);
  });
});

describe('typeForLog', () => {
  it('shows a protocol type whole and cuts a longer one, saying its length', () => {
    expect(typeForLog('confirm_loop_setup_error')).toBe('confirm_loop_setup_error');
    expect(typeForLog('t'.repeat(LOG_TYPE_CHARS))).toBe('t'.repeat(LOG_TYPE_CHARS));
    expect(typeForLog('x'.repeat(70_000))).toBe(`${'x'.repeat(LOG_TYPE_CHARS)}… (70000 characters)`);
  });
});

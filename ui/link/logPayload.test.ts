import { describe, expect, it } from 'vitest';
import { payloadForLog } from './logPayload';

describe('payloadForLog', () => {
  it.each([
    ['config', null, ''],
    ['product_type', 'Gehäuse G-100', 'Gehäuse G-100'],
    ['is_online', false, false],
    ['unlock', 'geheim', '***'],
    ['recording_state', { modus: 'default', state: 'ready', station: 2 }, '{"modus":"default","state":"ready","station":2}'],
    ['image_datas', [{ perspective: 1, image: new Uint8Array(3) }], '[{"perspective":1,"image":"<3 bytes>"}]']
  ])('%s %j', (type, payload, shown) => {
    expect(payloadForLog(type, payload)).toEqual(shown);
  });
});

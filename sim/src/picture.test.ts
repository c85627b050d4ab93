import assert from 'node:assert/strict';
import { test } from 'node:test';
import { PictureCache, type PictureSpec } from './picture.ts';

const spec = (view: number, defects: PictureSpec['defects'] = []): PictureSpec => ({ view, variant: 0, defects });

test('pictures are encoded once per look, shared while encoding, and the least recently used make room', async () => {
  let encodes = 0;
  let failNext = false;
  const cache = new PictureCache({ width: 8, height: 8 }, 2, async (s) => {
    encodes += 1;
    if (failNext) {
      failNext = false;
      throw new Error('encoder failed');
    }
    return Buffer.from(`view ${s.view}`);
  });
  const [a, b] = await Promise.all([cache.get(spec(0)), cache.get(spec(0))]);
  assert.equal(a, b);
  assert.equal(encodes, 1);
  await cache.get(spec(0, [{ kind: 'dent', site: 2 }]));
  await cache.get(spec(0));
  await cache.get(spec(1));
  assert.equal(encodes, 3, 'the defect layout is a look of its own; the plain view 0 is still cached');
  await cache.get(spec(0, [{ kind: 'dent', site: 2 }]));
  assert.equal(encodes, 4, 'the least recently used look was evicted');

  failNext = true;
  await assert.rejects(cache.get(spec(3)), /encoder failed/);
  assert.equal((await cache.get(spec(3))).toString(), 'view 3', 'a failed encode is not kept');
});

import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AnnotationRecord, ImageRecord } from '../link/protocol';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { imageBaseUrl } from './configStore';
import {
  currentInference,
  cycleComplete,
  defects,
  InferenceStore,
  mergeInference,
  buildInference,
  perspectives,
  serialNumber
} from './inferenceStore';

const NOW = new Date('2025-03-05T14:07:09.042Z').getTime();

const ann = (label: string, label_alias?: string): AnnotationRecord =>
  label_alias === undefined ? { label, coordinates: [{ x: 1, y: 2 }] } : { label, label_alias, coordinates: [{ x: 1, y: 2 }] };
const img = (perspective: number | null, fields: Partial<ImageRecord> = {}): ImageRecord => ({ perspective, index: 0, annotations: [], ...fields });
const order = () => get(perspectives).map((p) => `${p.perspectiveId}:${p.index}`);

let ws: FakeWebSocketService;
let store: InferenceStore;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  imageBaseUrl.set('http://localhost:9000');
  ws = installFakeConnection();
  store = new InferenceStore();
  store.init();
});

afterEach(() => {
  store.cleanup();
  resetFakeConnection();
  imageBaseUrl.set('');
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('InferenceStore batches of one part', () => {
  it('keeps the first batch in payload order and sorts from the second batch on', () => {
    ws.receive('image_datas', [img(1), img(0)]);
    expect(order()).toEqual(['1:0', '0:0']);
    ws.receive('image_datas', [img(2), img(0, { index: 1 })]);
    expect(order()).toEqual(['0:0', '0:1', '1:0', '2:0']);
  });

  it('replaces an entry that arrives again and keeps the others', () => {
    ws.receive('image_datas', [img(0), img(1, { annotations: [ann('DENT')] })]);
    const before = get(perspectives);
    vi.advanceTimersByTime(5);
    ws.receive('image_datas', [img(1, { annotations: [ann('OK')] })]);
    const [p0, p1] = get(perspectives);
    expect(p0).toEqual(before[0]);
    expect(p1.image).toBe(`http://localhost:9000/frame/1/0?ts=${NOW + 5}`);
    expect(p1.annotations).toEqual([ann('OK')]);
    expect(p1.hasDefect).toBe(false);
    // the replaced image took the part's only defect with it
    expect(get(defects)).toEqual([]);
  });

  it('builds entries with image address, index default and defect flag', () => {
    ws.receive('image_datas', [
      img(3, { index: null, annotations: [ann('OK'), ann('DENT', 'Delle'), ann('DENT')] }),
      img(4, { annotations: null, is_model_error: true }),
      img(5, { annotations: [ann('OK')], is_model_error: true }),
      img(6, { annotations: [{ label: '' }] }),
      img(7, { annotations: [ann('OK')] }),
      img(null, { annotations: [ann('SCRATCH')] })
    ]);
    expect(get(perspectives).map(({ perspectiveId, index, hasDefect, annotations }) => [perspectiveId, index, hasDefect, annotations.length])).toEqual([
      [3, 0, true, 3],
      [4, 0, true, 0],
      [5, 0, true, 1],
      [6, 0, true, 1],
      [7, 0, false, 1]
    ]);
    expect(get(perspectives)[0].image).toBe(`http://localhost:9000/frame/3/0?ts=${NOW}`);
    expect(get(defects)).toEqual([{ label: 'DENT', name: 'Delle', count: 2 }]);
  });

  it('counts defects over all batches in sorted order, named by the first alias', () => {
    ws.receive('image_datas', [img(2, { annotations: [ann('SCRATCH', 'Kratzer')] })]);
    ws.receive('image_datas', [img(0, { annotations: [ann('DENT'), ann('SCRATCH')] }), img(1, { annotations: [ann('DENT', 'Delle')] })]);
    expect(get(defects)).toEqual([
      { label: 'DENT', name: 'DENT', count: 2 },
      { label: 'SCRATCH', name: 'SCRATCH', count: 2 }
    ]);
  });

  it('publishes serial number, defects, perspectives, then the inference', () => {
    const seen: string[] = [];
    const subs = [
      serialNumber.subscribe(() => seen.push('serialNumber')),
      defects.subscribe(() => seen.push('defects')),
      perspectives.subscribe(() => seen.push('perspectives')),
      currentInference.subscribe(() => seen.push('currentInference'))
    ];
    seen.length = 0;
    ws.receive('image_datas', [img(0, { serial_number: 'SN1', annotations: [ann('DENT')] })]);
    ws.receive('image_datas', [img(1, { serial_number: 'SN1' })]);
    subs.forEach((s) => s());
    expect(seen).toEqual([
      'serialNumber', 'defects', 'perspectives', 'currentInference',
      'defects', 'perspectives', 'currentInference'
    ]);
  });

  it('keeps the stores untouched by a first batch without entries or defects', () => {
    const seen: string[] = [];
    const subs = [defects.subscribe(() => seen.push('defects')), perspectives.subscribe(() => seen.push('perspectives'))];
    seen.length = 0;
    ws.receive('image_datas', [img(null, { annotations: [ann('DENT')] })]);
    subs.forEach((s) => s());
    expect(seen).toEqual([]);
    expect(get(currentInference)).toEqual({ perspectives: [], defects: [] });
  });

  it.each([
    ['two different numbers', [[{ serial_number: 'A' }], [{ serial_number: 'B' }]], ''],
    ['two different numbers in one batch', [[{ serial_number: 'A' }, { serial_number: 'B' }]], ''],
    ['the same number twice and one empty', [[{ serial_number: 'A' }, { serial_number: '' }], [{ serial_number: 'A' }]], 'A'],
    ['a number only on a record without perspective', [[{ perspective: null, serial_number: 'A' }, {}]], 'A'],
    ['no number', [[{}, { serial_number: null }]], '']
  ])('serial number with %s', (_case, batches, expected) => {
    for (const batch of batches as Partial<ImageRecord>[][]) {
      ws.receive('image_datas', batch.map((fields, i) => img(i, fields)));
    }
    expect(get(serialNumber)).toBe(expected);
  });

  it('never writes an image batch to the log', () => {
    vi.mocked(console.log).mockClear();
    ws.receive('image_datas', [img(1), img(null), img(2)]);
    expect(get(perspectives)).toHaveLength(2);
    expect(console.info).not.toHaveBeenCalled();
    expect(console.log).not.toHaveBeenCalled();
  });

  it.each([['a text', 'abc'], ['a record', { 0: 1 }], ['none', null]])('drops a batch that is %s', (_case, payload) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    ws.receive('image_datas', payload);
    expect(get(currentInference)).toBeNull();
    expect(console.warn).toHaveBeenCalled();
  });

  it('ignores entries of the annotation list that are not records', () => {
    ws.receive('image_datas', [img(0, { annotations: [null, 'DENT', ann('OK')] as unknown as AnnotationRecord[] })]);
    expect(get(perspectives)[0]).toMatchObject({ hasDefect: false, annotations: [ann('OK')] });
  });
});

describe('InferenceStore cycle framing and cleanup', () => {
  it('starts an empty part on new_cycle', () => {
    ws.receive('image_datas', [img(0, { serial_number: 'A', annotations: [ann('DENT')] })]);
    ws.receive('cycle_complete', null);
    expect(get(cycleComplete)).toBe(true);

    ws.receive('new_cycle', null);
    expect([get(currentInference), get(perspectives), get(defects), get(serialNumber), get(cycleComplete)]).toEqual([null, [], [], '', false]);

    ws.receive('image_datas', [img(1, { serial_number: 'B', annotations: [ann('OK')] })]);
    expect(order()).toEqual(['1:0']);
    expect(get(defects)).toEqual([]);
    expect(get(serialNumber)).toBe('B');
  });

  it('resets every store and the collected serial numbers on cleanup', () => {
    ws.receive('image_datas', [img(0, { serial_number: 'A', annotations: [ann('DENT')] })]);
    ws.receive('cycle_complete', [[{ perspective: 0, index: 0 }]]);
    store.cleanup();
    expect([get(currentInference), get(perspectives), get(defects), get(serialNumber), get(cycleComplete)]).toEqual([null, [], [], '', false]);

    ws.receive('image_datas', [img(0, { serial_number: 'B' })]);
    expect(get(currentInference)).toBeNull();
    store.init();
    ws.receive('image_datas', [img(0, { serial_number: 'B' })]);
    expect(get(serialNumber)).toBe('B');
  });
});

describe('mergeInference', () => {
  it('sorts by perspective, then index, and recounts the defects', () => {
    const current = buildInference([img(1, { index: 1, annotations: [ann('DENT')] }), img(0)]);
    const next = buildInference([img(1, { index: 0, annotations: [ann('SCRATCH')] }), img(0, { annotations: [ann('DENT')] })]);
    const merged = mergeInference(current, next);
    expect(merged.perspectives.map((p) => [p.perspectiveId, p.index, p.hasDefect])).toEqual([
      [0, 0, true],
      [1, 0, true],
      [1, 1, true]
    ]);
    expect(merged.defects).toEqual([
      { label: 'DENT', name: 'DENT', count: 2 },
      { label: 'SCRATCH', name: 'SCRATCH', count: 1 }
    ]);
  });
});

import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { currentProductType, imageBaseUrl, isConfigLoaded, positionMatchGrid } from '../state/configStore';
import { currentInference, cycleComplete, defects, perspectives, serialNumber } from '../state/inferenceStore';
import { lastUpdated } from '../state/lastImageTimeStore';
import { StoreFactory } from './storeFactory';
import { STORE_SERVICES } from './storeServices';

const polygon = (label: string) => ({
  label,
  type: 'polygon',
  probability: 0.9,
  coordinates: [{ x: 1, y: 1 }, { x: 9, y: 1 }, { x: 5, y: 8 }]
});

const image = (perspective: number, index: number, labels: string[]) => ({
  perspective,
  index,
  annotations: labels.map(polygon),
  is_model_error: false,
  serial_number: 'SN-4711',
  product_type: 'Housing A',
  creation_time: 1767225600.5
});

let fake: FakeWebSocketService;
let factory: StoreFactory;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
  // Outside the host the hourly host-update check fails and logs; that is expected here.
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  fake = installFakeConnection();
  factory = new StoreFactory(STORE_SERVICES);
  factory.init();
});

afterEach(() => {
  factory.cleanup();
  resetFakeConnection();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('one inspected part through all store services', () => {
  it('config, new_cycle, image batches and cycle_complete leave the stores describing that part', () => {
    fake.receive('config', {
      product_types: ['Housing A', 'Housing B'],
      current_product_type: 'Housing A',
      image_port: 8081,
      server_started_at: 1
    });
    expect(get(isConfigLoaded)).toBe(true);
    expect(get(currentProductType)).toBe('Housing A');
    expect(get(imageBaseUrl)).toBe('http://localhost:8081');

    fake.receive('new_cycle');
    expect(get(currentInference)).toBeNull();

    fake.receive('image_datas', [image(2, 0, ['SCRATCH']), image(1, 0, ['OK'])]);
    fake.receive('image_datas', [image(1, 1, ['SCRATCH', 'DENT'])]);
    expect(get(cycleComplete)).toBe(false);

    const grid = [[{ perspective: 1, index: 0 }, { perspective: 2, index: 0 }], [{ perspective: 1, index: 1 }]];
    fake.receive('cycle_complete', grid);

    const entries = get(perspectives);
    expect(entries.map((e) => [e.perspectiveId, e.index, e.hasDefect])).toEqual([
      [1, 0, false],
      [1, 1, true],
      [2, 0, true]
    ]);
    expect(entries[1].image).toMatch(/^http:\/\/localhost:8081\/frame\/1\/1\?ts=\d+$/);
    expect(get(defects)).toEqual(expect.arrayContaining([
      { label: 'SCRATCH', name: 'SCRATCH', count: 2 },
      { label: 'DENT', name: 'DENT', count: 1 }
    ]));
    expect(get(defects)).toHaveLength(2);
    expect(get(serialNumber)).toBe('SN-4711');
    expect(get(cycleComplete)).toBe(true);
    expect(get(positionMatchGrid)).toEqual(grid);
    expect(get(lastUpdated)).not.toBeNull();

    fake.receive('new_cycle');
    expect(get(perspectives)).toEqual([]);
    expect(get(defects)).toEqual([]);
    expect(get(serialNumber)).toBe('');
    expect(get(cycleComplete)).toBe(false);
  });
});

import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { captureConsole, type ConsoleCapture } from '../link/testing/consoleCapture';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { ConfigStore } from '../state/configStore';
import { isChangingProductType, ProductTypeChangeStore } from '../state/productTypeChangeStore';
import { createProductTypeSelection, PRODUCT_TYPE_NOTICE_MS, type ProductTypeSelection } from './productTypeSelection';

let fake: FakeWebSocketService;
let log: ConsoleCapture;
let stores: Array<ConfigStore | ProductTypeChangeStore>;
let selector: ProductTypeSelection;

const shown = () => get(selector.selection);
const requests = () => fake.sent.filter(([type]) => type === 'product_type').map(([, payload]) => payload);
const configure = (types: string[], current: string | null) =>
  fake.receive('config', { product_types: types, current_product_type: current });

beforeEach(() => {
  vi.useFakeTimers();
  log = captureConsole();
  fake = installFakeConnection();
  stores = [new ConfigStore(), new ProductTypeChangeStore()];
  stores.forEach((store) => store.init());
  selector = createProductTypeSelection();
});

afterEach(() => {
  selector.destroy();
  stores.forEach((store) => store.cleanup());
  resetFakeConnection();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('product type selection, keeping in step with the backend', () => {
  it.each([
    [['A', 'B'], null, 'A'],
    [['A', 'B'], 'B', 'B'],
    [[], 'B', '']
  ])('types %j with current %j show %j without a request', (types, current, expected) => {
    configure(types, current);
    expect(shown()).toBe(expected);
    expect(requests()).toEqual([]);
  });

  it('follows a new current type from the list and ignores one outside it', () => {
    configure(['A', 'B'], 'A');
    fake.receive('product_type', 'B');
    expect(shown()).toBe('B');
    fake.receive('product_type', 'Z');
    expect(shown()).toBe('B');
  });
});

describe('product type selection, choosing', () => {
  beforeEach(() => configure(['A', 'B', 'C'], 'A'));

  it('shows the choice at once and reverts after 5 s of silence', async () => {
    selector.choose('B');
    expect(shown()).toBe('B');
    expect(requests()).toEqual(['B']);
    await vi.advanceTimersByTimeAsync(4999);
    expect(shown()).toBe('B');
    await vi.advanceTimersByTimeAsync(1);
    expect(shown()).toBe('A');
    expect(log.withFirst('Product type change timed out, reverting to previous value')).toHaveLength(1);
  });

  it('reverts on an error answer and logs it', async () => {
    selector.choose('B');
    fake.receive('error', { event: 'product_type', error: 'Produkt unbekannt' });
    expect(shown()).toBe('A');
    expect(log.withFirst('Product type change failed:')).toEqual([['Produkt unbekannt']]);
    await vi.advanceTimersByTimeAsync(6000);
    expect(log.withFirst('Product type change timed out, reverting to previous value')).toEqual([]);
  });

  it('reverts when the send fails', async () => {
    fake.setConnected(false);
    selector.choose('B');
    await vi.advanceTimersByTimeAsync(0);
    expect(shown()).toBe('A');
    expect(String(log.withFirst('Failed to send product type change:')[0])).toContain('WebSocket not connected');
  });

  it('keeps the backend-confirmed type once the backend switches, and nothing reverts later', async () => {
    selector.choose('B');
    fake.receive('product_type', { message: 'Wechsel auf B...' });
    fake.receive('product_type', 'B');
    fake.receive('error', { event: 'product_type', error: 'late' });
    await vi.advanceTimersByTimeAsync(6000);
    expect(shown()).toBe('B');
    expect(log.withFirst('Product type change failed:')).toEqual([]);
  });

  it('drops the request once the backend reports it is switching to the shown type', () => {
    selector.choose('A');
    fake.receive('product_type', { message: 'Wechsel auf A...' });
    fake.receive('error', { event: 'product_type', error: 'late' });
    expect(log.withFirst('Product type change failed:')).toEqual([]);
  });

  it('sends the already selected type again', () => {
    selector.choose('A');
    selector.choose('A');
    expect(requests()).toEqual(['A', 'A']);
  });

  it('after an answer without progress, a refused next choice falls back to the answered type', () => {
    selector.choose('B');
    fake.receive('product_type', 'B');
    selector.choose('C');
    fake.receive('error', { event: 'product_type', error: 'Produkt gesperrt' });
    expect(shown()).toBe('B');
  });

  it('holds one request at most, and an unanswered second choice falls back to the confirmed type', async () => {
    selector.choose('B');
    await vi.advanceTimersByTimeAsync(1000);
    selector.choose('C');
    await vi.advanceTimersByTimeAsync(4000);
    expect(shown()).toBe('C');
    await vi.advanceTimersByTimeAsync(1000);
    expect(shown()).toBe('A');
    expect(log.withFirst('Product type change timed out, reverting to previous value')).toHaveLength(1);
  });

  it('a change the backend starts and never finishes is released after a minute, back on the reported type', async () => {
    selector.choose('B');
    await vi.advanceTimersByTimeAsync(100);
    fake.receive('product_type', { message: 'Wechsel auf B...' });
    await vi.advanceTimersByTimeAsync(30_000);
    fake.receive('product_type', { message: 'Noch einen Moment...' });
    await vi.advanceTimersByTimeAsync(59_999);
    expect([shown(), get(isChangingProductType)]).toEqual(['B', true]);
    await vi.advanceTimersByTimeAsync(1);
    expect([shown(), get(isChangingProductType)]).toEqual(['A', false]);
    expect(log.withFirst('Product type change not finished within 60 s, released; the backend last reported:')).toEqual([['A']]);

    // The answer that comes after all is still the backend's word.
    fake.receive('product_type', 'B');
    expect(shown()).toBe('B');
    selector.choose('C');
    expect(requests()).toEqual(['B', 'C']);
  });
});

describe('product type selection, the notice of a change that did not happen', () => {
  beforeEach(() => configure(['A', 'B'], 'A'));
  const notice = () => get(selector.notice);

  const refusal = (error: string) => () => fake.receive('error', { event: 'product_type', error });
  const neverFinished = async () => {
    fake.receive('product_type', { message: 'Wechsel...' });
    await vi.advanceTimersByTimeAsync(60_000);
  };
  it.each([
    { name: 'refused with a text', fail: refusal('Linie läuft noch'), expected: { reason: 'refused', stationText: 'Linie läuft noch' } },
    { name: 'refused without a text', fail: refusal(''), expected: { reason: 'refused', stationText: '' } },
    { name: 'refused with a long text', fail: refusal('x'.repeat(5000)), expected: { reason: 'refused', stationText: `${'x'.repeat(199)}…` } },
    { name: 'unanswered', fail: () => vi.advanceTimersByTimeAsync(4990), expected: { reason: 'unanswered', stationText: '' } },
    { name: 'started, never finished', fail: neverFinished, expected: { reason: 'unfinished', stationText: '' } }
  ])('$name: shown for a few seconds, then gone', async ({ fail, expected }) => {
    selector.choose('B');
    await vi.advanceTimersByTimeAsync(10);
    expect(notice()).toBeNull();
    await fail();
    expect([shown(), notice()]).toEqual(['A', expected]);
    await vi.advanceTimersByTimeAsync(PRODUCT_TYPE_NOTICE_MS - 1);
    expect(notice()).toEqual(expected);
    await vi.advanceTimersByTimeAsync(1);
    expect(notice()).toBeNull();
  });

  it('a failed send says so; the next choice takes the notice away; a change that succeeds shows none', async () => {
    fake.setConnected(false);
    selector.choose('B');
    await vi.advanceTimersByTimeAsync(0);
    expect(notice()).toEqual({ reason: 'unsent', stationText: '' });
    fake.setConnected(true);
    selector.choose('B');
    expect(notice()).toBeNull();
    await vi.advanceTimersByTimeAsync(10);
    fake.receive('product_type', 'B');
    await vi.advanceTimersByTimeAsync(PRODUCT_TYPE_NOTICE_MS);
    expect([shown(), notice()]).toEqual(['B', null]);
  });
});

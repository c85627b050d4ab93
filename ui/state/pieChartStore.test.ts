import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import type { PieChartConfig } from '../link/protocol';
import { pieChartConfig } from './configStore';
import { pieCounts, PieChartStore, pieSlices, selectedPieWindow, windowOptions } from './pieChartStore';

const NOW_S = 1_765_780_000;
const parts = (Options: number[]): PieChartConfig => ({ Type: 'Parts', Options });
const time = (Options: number[]): PieChartConfig => ({ Type: 'Time', Options });
const counts = () => Object.fromEntries(get(pieCounts));

describe('windowOptions', () => {
  afterEach(() => pieChartConfig.set(null));

  it.each<[string, PieChartConfig | null, Array<[string, number]>]>([
    ['no configuration', null, []],
    ['part windows', parts([10, 50]), [['Letzten 10 Teile', 10], ['Letzten 50 Teile', 50]]],
    ['minute and hour windows; 90 min has no label', time([90, 5, 60]), [['Letzte 5 min', 5], ['Letzte 1 h', 60]]],
    [
      'given formats, an empty one giving an empty label',
      { Type: 'Time', Options: [15, 120], MinuteFormat: '', HourFormat: '{} Std. ({})' },
      [['', 15], ['2 Std. ({})', 120]]
    ],
    ['another type labelled like minutes', { Type: 'Shift' as 'Time', Options: [30] }, [['Letzte 30 min', 30]]],
    [
      'formats that are not texts, taken as absent',
      { Type: 'Time', Options: [5, 60], MinuteFormat: 5, HourFormat: ['{} h'] } as unknown as PieChartConfig,
      [['Letzte 5 min', 5], ['Letzte 1 h', 60]]
    ],
    ['entries that are not numbers', { Type: 'Parts', Options: ['10', 20] as number[] }, [['Letzten 20 Teile', 20]]]
  ])('%s', (_name, config, expected) => {
    pieChartConfig.set(config);
    expect(get(windowOptions).map((o) => [o.label, o.value])).toEqual(expected);
  });
});

describe('PieChartStore', () => {
  let connection: FakeWebSocketService;
  let service: PieChartStore;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW_S * 1000);
    connection = installFakeConnection();
    service = new PieChartStore();
    service.init();
  });

  afterEach(() => {
    service.cleanup();
    pieChartConfig.set(null);
    resetFakeConnection();
    vi.useRealTimers();
  });

  const report = (c: Record<string, number>, ageSeconds = 0) =>
    connection.receive('pie_chart_part', { counts: c, timestamp: NOW_S - ageSeconds });

  it('counts nothing before a configuration', () => {
    report({ OK: 1 });
    expect(service.aggregator).toBeNull();
    expect(counts()).toEqual({});
  });

  it('counts the selected part window and switches windows without recounting', () => {
    pieChartConfig.set(parts([2, 5]));
    expect(get(selectedPieWindow)).toBe(2);
    const reports: Array<Record<string, number>> = [{ OK: 3 }, { DENT: 1 }, { OK: 1 }];
    reports.forEach((c) => report(c));
    expect(counts()).toEqual({ DENT: 1, OK: 1 });
    selectedPieWindow.set(5);
    expect(counts()).toEqual({ DENT: 1, OK: 4 });
    expect(get(pieSlices).map((s) => [s.label, s.percentage])).toEqual([['OK', 80], ['DENT', 20]]);
  });

  it('starts again from zero on every configuration record, also an equal one', () => {
    pieChartConfig.set(parts([10, 50]));
    report({ OK: 1 });
    pieChartConfig.set(parts([10, 50]));
    expect(counts()).toEqual({});

    selectedPieWindow.set(50);
    report({ OK: 1 });
    pieChartConfig.set(parts([10, 50]));
    expect(get(selectedPieWindow)).toBe(10);
    selectedPieWindow.set(50);
    expect(counts()).toEqual({});
  });

  it('keeps counting when the configuration goes away, but shows no slices', () => {
    pieChartConfig.set(parts([10]));
    report({ OK: 1 });
    pieChartConfig.set(null);
    report({ OK: 1 });
    expect(counts()).toEqual({ OK: 2 });
    expect(get(pieSlices)).toEqual([]);
  });

  it('selects the first option even when it has no label, and 0 without options', () => {
    pieChartConfig.set(time([90, 5]));
    expect(get(selectedPieWindow)).toBe(90);
    pieChartConfig.set(time([]));
    expect(get(selectedPieWindow)).toBe(0);
  });

  it('ages reports out of "Time" windows on the 2000 ms tick', async () => {
    pieChartConfig.set(time([5, 60]));
    report({ OK: 1 }, 6 * 60);
    report({ DENT: 1 }, 0);
    expect(counts()).toEqual({ OK: 1, DENT: 1 });

    await vi.advanceTimersByTimeAsync(1999);
    expect(counts()).toEqual({ OK: 1, DENT: 1 });
    await vi.advanceTimersByTimeAsync(1);
    expect(counts()).toEqual({ DENT: 1 });
    selectedPieWindow.set(60);
    expect(counts()).toEqual({ OK: 1, DENT: 1 });

    await vi.advanceTimersByTimeAsync(54 * 60 * 1000);
    expect(counts()).toEqual({ DENT: 1 });
    expect(service.aggregator!.buffer).toHaveLength(1);
  });

  it('runs one tick timer, started by the first "Time" report and stopped by the first tick after another type', async () => {
    const before = vi.getTimerCount();
    pieChartConfig.set(time([5]));
    expect(vi.getTimerCount()).toBe(before);
    report({ OK: 1 });
    report({ OK: 1 });
    expect(vi.getTimerCount()).toBe(before + 1);

    pieChartConfig.set(parts([5]));
    await vi.advanceTimersByTimeAsync(2000);
    expect(vi.getTimerCount()).toBe(before);
    report({ OK: 1 });
    expect(vi.getTimerCount()).toBe(before);
  });

  it('drops reports that cannot be counted', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    pieChartConfig.set(time([5]));
    connection.receive('pie_chart_part', { counts: { OK: 1 } });
    connection.receive('pie_chart_part', { counts: ['OK'], timestamp: NOW_S });
    connection.receive('pie_chart_part', null);
    connection.receive('pie_chart_part', { counts: { OK: 'many', DENT: 2 }, timestamp: NOW_S });
    expect(counts()).toEqual({ DENT: 2 });
    expect(warn).toHaveBeenCalledTimes(3);
    warn.mockRestore();
  });

  it('on cleanup stops listening and ticking and resets its stores', async () => {
    const before = vi.getTimerCount();
    pieChartConfig.set(time([5, 60]));
    selectedPieWindow.set(60);
    report({ OK: 1 });
    service.cleanup();
    expect(vi.getTimerCount()).toBe(before);
    expect([get(selectedPieWindow), counts(), service.aggregator]).toEqual([0, {}, null]);

    pieChartConfig.set(time([5]));
    report({ OK: 1 });
    expect([get(selectedPieWindow), counts()]).toEqual([0, {}]);
  });
});

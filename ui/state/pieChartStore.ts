import { derived, writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import type { PieChartConfig } from '../link/protocol';
import { StoreService } from './StoreService';
import { pieChartConfig } from './configStore';
import { fillCountPlaceholder } from './uiTexts';
import { PieChartAggregator, type CountMap, type PartReport } from './pieChartAggregator';
import { buildPieSlices } from './pieSlices';
import { valueForLog } from '../link/logPayload';
import { isRecord } from './recordChecks';

export interface WindowOption {
  label: string;
  value: number;
}

const TICK_MS = 2000;
const DEFAULT_PARTS_FORMAT = 'Letzten {} Teile';
const DEFAULT_MINUTE_FORMAT = 'Letzte {} min';
const DEFAULT_HOUR_FORMAT = 'Letzte {} h';

/** The chosen window size: a part count or a number of minutes. */
export const selectedPieWindow = writable(0);
/** The counts of the chosen window, label to count. */
export const pieCounts = writable<CountMap>(new Map());

/** Window sizes of a configuration; entries that are not numbers cannot span a window. */
function windowSizes(config: PieChartConfig): number[] {
  const options: unknown[] = Array.isArray(config.Options) ? config.Options : [];
  return options.filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
}

/**
 * The configured format, or the default when none is given. A format that is not a text counts as
 * none: it would throw inside the store notification and leave every store of the page stuck.
 */
function formatOr(format: unknown, fallback: string): string {
  return typeof format === 'string' ? format : fallback;
}

function windowLabel(config: PieChartConfig, value: number): string | null {
  if (config.Type === 'Parts') return fillCountPlaceholder(formatOr(config.PartsFormat, DEFAULT_PARTS_FORMAT), value);
  if (value < 60) return fillCountPlaceholder(formatOr(config.MinuteFormat, DEFAULT_MINUTE_FORMAT), value);
  if (value % 60 === 0) return fillCountPlaceholder(formatOr(config.HourFormat, DEFAULT_HOUR_FORMAT), value / 60);
  return null;
}

export const windowOptions = derived(pieChartConfig, (config): WindowOption[] => {
  if (!config) return [];
  const options: WindowOption[] = [];
  for (const value of windowSizes(config)) {
    const label = windowLabel(config, value);
    if (label !== null) options.push({ label, value });
  }
  return options;
});

export const pieSlices = derived([pieCounts, pieChartConfig], ([counts, config]) =>
  config ? buildPieSlices(counts) : []
);

/** A report with only its numeric counts, or null when the payload cannot be counted. */
function toReport(payload: unknown, type: string): PartReport | null {
  if (!isRecord(payload) || !isRecord(payload.counts)) return null;
  const timestamp = payload.timestamp;
  if (type === 'Time' && !(typeof timestamp === 'number' && Number.isFinite(timestamp))) return null;
  const counts: Record<string, number> = {};
  for (const [label, count] of Object.entries(payload.counts)) {
    if (typeof count === 'number' && Number.isFinite(count)) counts[label] = count;
  }
  return { counts, timestamp: typeof timestamp === 'number' ? timestamp : Number.NaN };
}

/** Keeps the statistics windows over the backend's part reports and publishes the chosen one. */
export class PieChartStore extends StoreService {
  aggregator: PieChartAggregator | null = null;
  private tickTimer: ReturnType<typeof setInterval> | null = null;
  private config: PieChartConfig | null = null;
  private selected = 0;

  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      pieChartConfig.subscribe((config) => this.applyConfig(config)),
      selectedPieWindow.subscribe((size) => {
        this.selected = size;
        if (this.aggregator) pieCounts.set(this.aggregator.countsFor(size));
      }),
      connection.on('pie_chart_part', (_type, payload) => this.addPart(payload))
    );
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    this.stopTicking();
    this.aggregator = null;
    this.config = null;
    pieCounts.set(new Map());
    selectedPieWindow.set(0);
  }

  /** Every configuration record starts the counting again, even one equal to the last. */
  private applyConfig(config: PieChartConfig | null): void {
    this.config = config;
    if (!config) return;
    const sizes = windowSizes(config);
    this.aggregator = new PieChartAggregator(String(config.Type), sizes);
    selectedPieWindow.set(sizes[0] ?? 0);
    pieCounts.set(new Map());
  }

  private addPart(payload: unknown): void {
    const aggregator = this.aggregator;
    if (!aggregator) return;
    const report = toReport(payload, aggregator.type);
    if (!report) {
      console.warn('[pie-chart] dropped pie_chart_part without counts or timestamp:', valueForLog(payload));
      return;
    }
    aggregator.addPart(report);
    pieCounts.set(aggregator.countsFor(this.selected));
    if (this.config?.Type === 'Time' && this.tickTimer === null) {
      this.tickTimer = setInterval(() => this.tick(), TICK_MS);
    }
  }

  private tick(): void {
    if (this.config?.Type !== 'Time' || !this.aggregator) {
      this.stopTicking();
      return;
    }
    this.aggregator.tick(Date.now() / 1000);
    pieCounts.set(this.aggregator.countsFor(this.selected));
  }

  private stopTicking(): void {
    if (this.tickTimer !== null) clearInterval(this.tickTimer);
    this.tickTimer = null;
  }
}

import { writable, type Writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { StoreService } from './StoreService';

export const recordingState = writable<string | null>(null);
/** The operator's instruction; empty when the backend sent none. */
export const recordingStateMessage = writable('');

/** State name and instruction of one recording report; null when the value is not a record. */
export interface RecordingReport {
  state: string | null;
  message: string | null;
}

export function readRecordingReport(value: unknown): RecordingReport | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const { state, message } = value as Record<string, unknown>;
  return {
    state: typeof state === 'string' ? state : null,
    message: typeof message === 'string' ? message : null
  };
}

/** A "recording_state" report of the given mode ("default", "endless", "conveyor"), or null. */
export function reportOfModus(payload: unknown, modus: string): RecordingReport | null {
  const report = readRecordingReport(payload);
  return report && (payload as Record<string, unknown>).modus === modus ? report : null;
}

/** A field of a "config" payload; undefined when the payload is not a record. */
export function fieldOf(payload: unknown, name: string): unknown {
  return typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[name] : undefined;
}

/**
 * State and instruction of one operating mode, from its "recording_state" reports and from its field
 * of "config". The default and conveyor modes show every report at once.
 */
export abstract class ModeReportStore extends StoreService {
  constructor(
    private readonly modus: string,
    private readonly configField: string,
    private readonly state: Writable<string | null>,
    private readonly message: Writable<string>
  ) {
    super();
  }

  protected onInit(): void {
    const ws = WebSocketFactory.getInstance();
    this.subscriptions.push(
      ws.on('recording_state', (_type, payload) => this.apply(reportOfModus(payload, this.modus))),
      ws.on('config', (_type, payload) => this.apply(readRecordingReport(fieldOf(payload, this.configField))))
    );
  }

  protected onCleanup(): void {
    super.onCleanup();
    this.state.set(null);
    this.message.set('');
  }

  private apply(report: RecordingReport | null): void {
    if (!report) return;
    this.state.set(report.state);
    this.message.set(report.message ?? '');
  }
}

/** Recording state of the default (serial number) mode. */
export class RecordingStateStore extends ModeReportStore {
  constructor() {
    super('default', 'recording_state', recordingState, recordingStateMessage);
  }
}

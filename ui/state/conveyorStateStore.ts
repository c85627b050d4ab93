import { writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { fieldOf, readRecordingReport, reportOfModus, type RecordingReport } from './recordingStateStore';
import { StoreService } from './StoreService';

export const conveyorState = writable<string | null>(null);
/** The operator's instruction; empty when the backend sent none. */
export const conveyorStateMessage = writable('');

/** Recording state of the conveyor mode, from "recording_state" and from "config". */
export class ConveyorStateStore extends StoreService {
  protected onInit(): void {
    const ws = WebSocketFactory.getInstance();
    this.subscriptions.push(
      ws.on('recording_state', (_type, payload) => this.apply(reportOfModus(payload, 'conveyor'))),
      ws.on('config', (_type, payload) => this.apply(readRecordingReport(fieldOf(payload, 'conveyor_state'))))
    );
  }

  protected onCleanup(): void {
    super.onCleanup();
    conveyorState.set(null);
    conveyorStateMessage.set('');
  }

  private apply(report: RecordingReport | null): void {
    if (!report) return;
    conveyorState.set(report.state);
    conveyorStateMessage.set(report.message ?? '');
  }
}

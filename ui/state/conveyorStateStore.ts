import { writable } from 'svelte/store';
import { ModeReportStore } from './recordingStateStore';

export const conveyorState = writable<string | null>(null);
/** The operator's instruction; empty when the backend sent none. */
export const conveyorStateMessage = writable('');

/** Recording state of the conveyor mode. */
export class ConveyorStateStore extends ModeReportStore {
  constructor() {
    super('conveyor', 'conveyor_state', conveyorState, conveyorStateMessage);
  }
}

import type { OperationalModus } from '../link/protocol';

export type Severity = 'info' | 'success' | 'error';

/** One thing the station status area shows; `row` names the table row, so a new row gets fresh parts. */
export type StatusItem =
  | { kind: 'none' }
  | { kind: 'setupError'; row: string; message: string }
  | { kind: 'message'; row: string; severity: Severity; message: string; wide?: boolean; reset?: boolean };

export interface StationInputs {
  isChangingProductType: boolean;
  changingProductTypeMessage: string;
  operationalModus: OperationalModus | string;
  overlaysVisible: boolean;
  useHandsFreeMode: boolean;
  /** The serial number text already filled in, empty when no serial number is known. */
  serialNumberText: string;
  hasPerspectives: boolean;
  recordingState: string | null;
  recordingStateMessage: string;
  conveyorState: string | null;
  conveyorStateMessage: string;
  endlessState: string | null;
  endlessStateMessage: string | null;
}

const NONE: StatusItem = { kind: 'none' };
const message = (row: string, severity: Severity, text: string, reset = false, wide = false): StatusItem =>
  ({ kind: 'message', row, severity, message: text, reset, wide });

function defaultStatus(s: StationInputs): StatusItem {
  const state = s.recordingState;
  const text = s.recordingStateMessage;
  if (state === 'setup_error') return { kind: 'setupError', row: 'default:setup_error', message: text };
  if (!s.overlaysVisible || state === null || state === 'idle') return NONE;
  switch (state) {
    case 'ready':
    case 'ready_enter_sn':
      if (s.serialNumberText !== '') return message('default:serial', 'info', s.serialNumberText);
      return !s.hasPerspectives && !s.useHandsFreeMode ? message('default:ready', 'info', text) : NONE;
    case 'preparing':
    case 'recording':
    case 'finalizing':
      return s.useHandsFreeMode ? NONE : message('default:busy', 'info', text, true);
    case 'serial_number_acquired':
      return s.useHandsFreeMode ? NONE : message('default:acquired', 'success', text, true);
    case 'serial_number_failed':
      return message('default:failed', 'error', text, true);
    case 'image_error':
    case 'signal_handler_error':
      return message('default:fault', 'error', text);
    case 'dont_record':
    case 'not_configured':
      return message('default:paused', 'info', text);
    default:
      return NONE;
  }
}

function conveyorStatus(s: StationInputs): StatusItem {
  const state = s.conveyorState;
  const text = s.conveyorStateMessage;
  if (state === 'setup_error') return { kind: 'setupError', row: 'conveyor:setup_error', message: text };
  if (!s.overlaysVisible) return NONE;
  if (state === 'dont_record' || state === 'not_configured') return message('conveyor:paused', 'info', text);
  if (state === 'signal_handler_error') return message('conveyor:fault', 'error', text);
  return NONE;
}

function endlessStatus(s: StationInputs): StatusItem {
  const state = s.endlessState;
  const text = s.endlessStateMessage ?? '';
  if (state === 'setup_error') return { kind: 'setupError', row: 'endless:setup_error', message: text };
  if (!s.overlaysVisible) return NONE;
  if (state === 'dont_record' || state === 'not_configured') return message('endless:paused', 'info', text);
  if (state === 'signal_handler_error' || state === 'missing_images') return message('endless:fault', 'error', text);
  return NONE;
}

/** What the station status area shows; a product type change in progress overrides everything. */
export function stationStatusItem(s: StationInputs): StatusItem {
  if (s.isChangingProductType) return message('changing', 'info', s.changingProductTypeMessage, false, true);
  if (s.operationalModus === 'Conveyor') return conveyorStatus(s);
  if (s.operationalModus === 'Endless') return endlessStatus(s);
  if (s.operationalModus === 'Default') return defaultStatus(s);
  return NONE;
}

/** Recording states in which a stuck cycle may be reset. */
const RESETTABLE = new Set(['preparing', 'recording', 'finalizing', 'serial_number_acquired', 'serial_number_failed']);

/** Whether the reset button may count down: the station reports a cycle with an instruction. */
export function resetEligible(state: string | null, message: string, handsFree: boolean): boolean {
  return state !== null && RESETTABLE.has(state) && message !== '' && !(handsFree && state !== 'serial_number_failed');
}

export interface WaitingInputs {
  isConnected: boolean;
  isChangingProductType: boolean;
  operationalModus: OperationalModus | string;
  recordingState: string | null;
}

export interface WaitingText {
  key: 'MainContentConnecting' | 'MainContentWaitingForRecording' | 'Loading' | 'MainContentSetupErrorRestarting';
  /** Keeps its place while the station status above carries the instruction. */
  invisible: boolean;
  reminder: boolean;
}

const waiting = (key: WaitingText['key'], invisible = false, reminder = true): WaitingText => ({ key, invisible, reminder });

/** The waiting text in the centre of the content area; null for a state this terminal does not know. */
export function waitingTextOf(s: WaitingInputs): WaitingText | null {
  if (!s.isConnected) return waiting('MainContentConnecting', false, false);
  if (s.isChangingProductType) return waiting('MainContentWaitingForRecording', true);
  if (s.operationalModus !== 'Default') return waiting('MainContentWaitingForRecording');
  switch (s.recordingState) {
    case null:
      return waiting('Loading');
    case 'idle':
    case 'ready':
    case 'ready_enter_sn':
    case 'dont_record':
    case 'not_configured':
    case 'signal_handler_error':
    case 'image_error':
      return waiting('MainContentWaitingForRecording');
    case 'preparing':
    case 'recording':
    case 'finalizing':
    case 'serial_number_acquired':
    case 'serial_number_failed':
      return waiting('MainContentWaitingForRecording', true);
    case 'setup_error':
      return waiting('MainContentSetupErrorRestarting');
    default:
      return null;
  }
}

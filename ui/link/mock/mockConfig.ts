import type { ConfigRecord, ConfigRecordingState, RecordingStatePayload } from '../protocol';
import { mockUiTexts } from './mockTexts';
import { sampleUploadConfig } from './mockUploadConfig';

export const MOCK_CAM_COUNT = 4;
export const MOCK_PRODUCT_TYPES: readonly string[] = ['MockProduct', 'MockProduct2', 'MockProduct3'];
const MOCK_STATIONS = 4;

type MockRecordingState = RecordingStatePayload & ConfigRecordingState;

function recordingState(state: string, station: number | null, message: string): MockRecordingState {
  return { modus: 'default', state, station, serial_number: null, error: null, message };
}

/** The recording-state cycle: ready, then recording and preparing per station, the last station without preparing. */
export function mockRecordingCycle(): MockRecordingState[] {
  const cycle = [recordingState('ready', null, 'Das Quorin AI System ist bereit. Bitte starten Sie die Aufnahme.')];
  for (let n = 1; n <= MOCK_STATIONS; n++) {
    cycle.push(
      recordingState('recording', n, `Die Aufnahmen für die aktuelle Station (Station ${n}) werden verarbeitet, bitte warten.`)
    );
    if (n < MOCK_STATIONS) {
      cycle.push(
        recordingState('preparing', n, `Die Aufnahmen für Station ${n} wurden verarbeitet. Bitte bereiten Sie die nächste Station vor.`)
      );
    }
  }
  return cycle;
}

const stateDurations: Readonly<Record<string, number>> = {
  idle: 4000,
  dont_record: 4000,
  not_configured: 4000,
  ready: 4000,
  ready_enter_sn: 4000,
  serial_number_acquired: 2000,
  serial_number_failed: 4000,
  recording: 4000,
  preparing: 14000,
  finalizing: 3000,
  setup_error: 4000,
  image_error: 4000,
  signal_handler_error: 4000
};

/** How long the simulated station stays in a recording state. */
export function mockStateDuration(state: string): number {
  return stateDurations[state] ?? 4000;
}

/** The sample configuration; it carries no `image_port` and no `server_started_at`. */
export function mockConfig(productTypes: readonly string[], current: MockRecordingState): ConfigRecord {
  return {
    framework_version: '1.0.0',
    upload_config: { ...sampleUploadConfig },
    user_input_field_config: {},
    device_name: 'mock-device',
    product_types: [...productTypes],
    is_inferred_product_type: false,
    ui_texts: { ...mockUiTexts },
    disable_loop_on_screen_lock: false,
    current_product_type: null,
    grid_layout: { columns: 2, rows: [[0, 1], [2, 3]], slice_counts: { 0: 1, 1: 1, 2: 1, 3: 1 } },
    password_required: false,
    is_locked: true,
    recording_state: current,
    has_updates: false,
    model_updated_at: null
  };
}

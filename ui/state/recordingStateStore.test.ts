import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { ConveyorStateStore, conveyorState, conveyorStateMessage } from './conveyorStateStore';
import { EndlessStateStore, endlessState, endlessStateMessage } from './endlessStateStore';
import { RecordingStateStore, recordingState, recordingStateMessage } from './recordingStateStore';

let ws: FakeWebSocketService;
let services: Array<RecordingStateStore | EndlessStateStore | ConveyorStateStore>;

const snapshot = () => ({
  default: [get(recordingState), get(recordingStateMessage)],
  endless: [get(endlessState), get(endlessStateMessage)],
  conveyor: [get(conveyorState), get(conveyorStateMessage)]
});
const INITIAL = { default: [null, ''], endless: [null, null], conveyor: [null, ''] };

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  ws = installFakeConnection();
  services = [new RecordingStateStore(), new EndlessStateStore(), new ConveyorStateStore()];
  services.forEach((s) => s.init());
});

afterEach(() => {
  services.forEach((s) => s.cleanup());
  resetFakeConnection();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('recording_state by mode', () => {
  it.each([
    ['default with message', { modus: 'default', state: 'ready', message: 'Teil einlegen', station: 2, serial_number: 'SN' }, { default: ['ready', 'Teil einlegen'] }],
    ['default without message', { modus: 'default', state: 'recording', message: null }, { default: ['recording', ''] }],
    ['conveyor', { modus: 'conveyor', state: 'idle' }, { conveyor: ['idle', ''] }],
    ['endless, shown at once', { modus: 'endless', state: 'setup_error', message: 'Kamera fehlt' }, { endless: ['setup_error', 'Kamera fehlt'] }],
    ['an unknown state name, stored as received', { modus: 'conveyor', state: 'warming_up', message: 'x' }, { conveyor: ['warming_up', 'x'] }],
    ['no modus', { state: 'idle', message: 'x' }, {}],
    ['a modus in other case', { modus: 'Default', state: 'idle' }, {}],
    ['a payload that is no record', 'idle', {}]
  ])('%s', (_case, payload, changed) => {
    ws.receive('recording_state', payload);
    expect(snapshot()).toEqual({ ...INITIAL, ...changed });
  });
});

describe('recording state from config', () => {
  it('takes each mode record that is present and keeps the stores otherwise', () => {
    ws.receive('config', {
      recording_state: { state: 'ready_enter_sn', message: 'Seriennummer eingeben', station: 1 },
      endless_state: { state: 'idle', message: 'Warten' },
      conveyor_state: { state: 'dont_record' }
    });
    const filled = {
      default: ['ready_enter_sn', 'Seriennummer eingeben'],
      endless: ['idle', 'Warten'],
      conveyor: ['dont_record', '']
    };
    expect(snapshot()).toEqual(filled);

    ws.receive('config', {});
    ws.receive('config', { recording_state: null, endless_state: null, conveyor_state: 'idle' });
    expect(snapshot()).toEqual(filled);
  });

  it('resets the stores on cleanup and stops listening', () => {
    ws.receive('config', { recording_state: { state: 'idle', message: 'm' }, endless_state: { state: 'idle' }, conveyor_state: { state: 'idle', message: 'm' } });
    services.forEach((s) => s.cleanup());
    expect(snapshot()).toEqual(INITIAL);
    ws.receive('recording_state', { modus: 'default', state: 'ready' });
    ws.receive('recording_state', { modus: 'conveyor', state: 'ready' });
    expect(snapshot()).toEqual(INITIAL);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RESET_DELAY_MS, ResetCycleTimer, type CycleReport } from './resetCycleTimer';
import { stationStatusItem, waitingTextOf, type StationInputs, type WaitingInputs } from './stationStatus';

const base: StationInputs = {
  isChangingProductType: false,
  changingProductTypeMessage: 'Typ wird gewechselt',
  operationalModus: 'Default',
  overlaysVisible: true,
  useHandsFreeMode: false,
  serialNumberText: '',
  hasPerspectives: false,
  recordingState: null,
  recordingStateMessage: 'msg',
  conveyorState: null,
  conveyorStateMessage: 'msg',
  endlessState: null,
  endlessStateMessage: 'msg'
};

/** The item as short text: "-" nothing, "dialog", or severity plus "+reset". */
function shown(change: Partial<StationInputs>): string {
  const item = stationStatusItem({ ...base, ...change });
  if (item.kind === 'none') return '-';
  if (item.kind === 'setupError') return `dialog:${item.message}`;
  return `${item.severity}${item.reset ? '+reset' : ''}${item.wide ? '+wide' : ''}:${item.message}`;
}

describe('station status, default mode', () => {
  it.each<[string | null, Partial<StationInputs>, string]>([
    ['setup_error', { overlaysVisible: false }, 'dialog:msg'],
    ['recording', { overlaysVisible: false }, '-'],
    [null, {}, '-'],
    ['idle', {}, '-'],
    ['ready', { serialNumberText: 'Seriennummer: SN-7', hasPerspectives: true, useHandsFreeMode: true }, 'info:Seriennummer: SN-7'],
    ['ready_enter_sn', {}, 'info:msg'],
    ['ready', { hasPerspectives: true }, '-'],
    ['ready', { useHandsFreeMode: true }, '-'],
    ['preparing', {}, 'info+reset:msg'],
    ['finalizing', { useHandsFreeMode: true }, '-'],
    ['serial_number_acquired', {}, 'success+reset:msg'],
    ['serial_number_acquired', { useHandsFreeMode: true }, '-'],
    ['serial_number_failed', { useHandsFreeMode: true }, 'error+reset:msg'],
    ['image_error', {}, 'error:msg'],
    ['signal_handler_error', {}, 'error:msg'],
    ['dont_record', {}, 'info:msg'],
    ['not_configured', {}, 'info:msg'],
    ['missing_images', {}, '-']
  ])('%s %o → %s', (recordingState, change, expected) => {
    expect(shown({ recordingState, ...change })).toBe(expected);
  });
});

describe('station status, conveyor and endless modes', () => {
  it.each<[string, string | null, Partial<StationInputs>, string]>([
    ['Conveyor', 'setup_error', { overlaysVisible: false }, 'dialog:msg'],
    ['Conveyor', 'dont_record', {}, 'info:msg'],
    ['Conveyor', 'not_configured', { overlaysVisible: false }, '-'],
    ['Conveyor', 'signal_handler_error', {}, 'error:msg'],
    ['Conveyor', 'missing_images', {}, '-'],
    ['Conveyor', 'recording', {}, '-'],
    ['Endless', 'setup_error', { endlessStateMessage: null }, 'dialog:'],
    ['Endless', 'recording', {}, '-'],
    ['Endless', 'idle', {}, '-'],
    ['Endless', 'not_configured', {}, 'info:msg'],
    ['Endless', 'missing_images', {}, 'error:msg'],
    ['Endless', 'signal_handler_error', { overlaysVisible: false }, '-'],
    ['Endless', 'image_error', {}, '-']
  ])('%s %s %o → %s', (operationalModus, state, change, expected) => {
    expect(shown({ operationalModus, conveyorState: state, endlessState: state, recordingState: 'recording', ...change })).toBe(expected);
  });

  it('a product type change replaces everything, the setup error dialog included; an unknown mode shows nothing', () => {
    expect(shown({ isChangingProductType: true, recordingState: 'setup_error', overlaysVisible: false })).toBe('info+wide:Typ wird gewechselt');
    expect(shown({ operationalModus: 'Other', recordingState: 'image_error' })).toBe('-');
  });

  it('names the row, so that a change of row (or mode) makes fresh parts', () => {
    const row = (change: Partial<StationInputs>) => {
      const item = stationStatusItem({ ...base, ...change });
      return item.kind === 'none' ? null : item.row;
    };
    expect(row({ recordingState: 'recording' })).toBe(row({ recordingState: 'preparing' }));
    expect(row({ recordingState: 'recording' })).not.toBe(row({ recordingState: 'serial_number_failed' }));
    expect(row({ recordingState: 'setup_error' })).not.toBe(row({ operationalModus: 'Endless', endlessState: 'setup_error' }));
  });
});

describe('waiting text', () => {
  const ready: WaitingInputs = { isConnected: true, isChangingProductType: false, operationalModus: 'Default', recordingState: 'idle' };
  it.each<[Partial<WaitingInputs>, string]>([
    [{ isConnected: false, isChangingProductType: true }, 'MainContentConnecting'],
    [{ isChangingProductType: true }, 'MainContentWaitingForRecording invisible +reminder'],
    [{ operationalModus: 'Endless', recordingState: 'setup_error' }, 'MainContentWaitingForRecording +reminder'],
    [{ recordingState: null }, 'Loading +reminder'],
    [{ recordingState: 'ready_enter_sn' }, 'MainContentWaitingForRecording +reminder'],
    [{ recordingState: 'recording' }, 'MainContentWaitingForRecording invisible +reminder'],
    [{ recordingState: 'serial_number_failed' }, 'MainContentWaitingForRecording invisible +reminder'],
    [{ recordingState: 'setup_error' }, 'MainContentSetupErrorRestarting +reminder'],
    [{ recordingState: 'image_error' }, 'MainContentWaitingForRecording +reminder'],
    [{ recordingState: 'missing_images' }, 'nothing']
  ])('%o → %s', (change, expected) => {
    const text = waitingTextOf({ ...ready, ...change });
    const described = text ? `${text.key}${text.invisible ? ' invisible' : ''}${text.reminder ? ' +reminder' : ''}` : 'nothing';
    expect(described).toBe(expected);
  });
});

describe('ResetCycleTimer', () => {
  let visible: boolean;
  let timer: ResetCycleTimer;
  const batch1 = {};
  const batch2 = {};
  const report = (change: Partial<CycleReport> = {}): CycleReport => ({ state: 'recording', message: 'Station 2', handsFree: false, inference: batch1, ...change });

  beforeEach(() => {
    vi.useFakeTimers();
    visible = false;
    timer = new ResetCycleTimer((v) => (visible = v));
  });
  afterEach(() => {
    timer.dispose();
    vi.useRealTimers();
  });

  it('shows after 10 s in one state; new images hide it and start the 10 s again', () => {
    timer.update(report());
    vi.advanceTimersByTime(RESET_DELAY_MS - 1);
    expect(visible).toBe(false);
    vi.advanceTimersByTime(1);
    expect(visible).toBe(true);
    timer.update(report({ inference: batch2 }));
    expect(visible).toBe(false);
    vi.advanceTimersByTime(RESET_DELAY_MS);
    expect(visible).toBe(true);
  });

  it('the same report again does not restart the count; another state does', () => {
    timer.update(report());
    vi.advanceTimersByTime(6000);
    timer.update(report());
    vi.advanceTimersByTime(4000);
    expect(visible).toBe(true);
    timer.update(report({ state: 'finalizing' }));
    vi.advanceTimersByTime(9999);
    expect(visible).toBe(false);
  });

  it.each<[string, Partial<CycleReport>]>([
    ['an empty message', { message: '' }],
    ['hands-free recording', { handsFree: true }],
    ['a state without a cycle', { state: 'ready' }]
  ])('never shows with %s', (_name, change) => {
    timer.update(report(change));
    vi.advanceTimersByTime(3 * RESET_DELAY_MS);
    expect(visible).toBe(false);
  });

  it('shows in hands-free mode when the serial number failed', () => {
    timer.update(report({ state: 'serial_number_failed', handsFree: true }));
    vi.advanceTimersByTime(RESET_DELAY_MS);
    expect(visible).toBe(true);
  });

  it('leaving eligibility cancels; a press hides until the state changes and stands again', () => {
    timer.update(report());
    vi.advanceTimersByTime(5000);
    timer.update(report({ state: 'idle' }));
    vi.advanceTimersByTime(RESET_DELAY_MS);
    expect(visible).toBe(false);

    timer.update(report());
    vi.advanceTimersByTime(RESET_DELAY_MS);
    timer.press();
    expect(visible).toBe(false);
    timer.update(report());
    vi.advanceTimersByTime(3 * RESET_DELAY_MS);
    expect(visible).toBe(false);
    timer.update(report({ inference: batch2 }));
    vi.advanceTimersByTime(RESET_DELAY_MS);
    expect(visible).toBe(true);
  });

  it('dispose cancels the count', () => {
    timer.update(report());
    timer.dispose();
    vi.advanceTimersByTime(RESET_DELAY_MS);
    expect(visible).toBe(false);
  });
});

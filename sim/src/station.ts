import { createHash, timingSafeEqual } from 'node:crypto';
import {
  clientMessageTypes,
  type ClientMessageType,
  type ConfigRecord,
  type ConfigRecordingState,
  type ErrorPagePayload,
  type GridLayout,
  type LockErrorCode,
  type ModeState,
  type PieChartConfig,
  type PopupRecord,
  type RecordingModus,
  type UserInputField
} from '../../ui/link/protocol.ts';
import { mockUiTexts } from '../../ui/link/mock/mockTexts.ts';
import { sampleUploadConfig } from '../../ui/link/mock/mockUploadConfig.ts';
import { checkFieldValue, sampleInputFields } from './fields.ts';
import type { SimLog } from './log.ts';
import { gridLayoutFor, positionGridFor, slotsFor, type Slot } from './parts.ts';
import type { SimulatorSettings } from './settings.ts';
import { stateMessages } from './texts.ts';
import { Timers } from './timers.ts';

/** What the station needs from the network side. */
export interface Link {
  reply(client: number, type: string, payload: unknown): void;
  broadcast(type: string, payload: unknown): void;
  /** Stops serving for `downtimeMs`, runs `whileDown`, then serves again with a new start stamp. */
  restart(downtimeMs: number, reason: string, whileDown?: () => void): void;
  powerOff(): void;
  imagePort(): number;
}

/** Autoplay's say in requests and changes that touch the running cycle. */
export interface CycleHooks {
  setupErrorConfirmed(): void;
  cycleReset(): void;
  productChangeStarted(): void;
  productChangeFinished(): void;
}

/** The hooks of a station that nothing drives: a confirmation or reset returns it to rest. */
export function stationHooks(station: Station): CycleHooks {
  return {
    setupErrorConfirmed: () => station.resetRecording(),
    cycleReset: () => station.resetRecording(),
    productChangeStarted: () => undefined,
    productChangeFinished: () => undefined
  };
}

/** The recording states of a station that has just started. */
function restingRecording(): StationState['recording'] {
  return {
    default: { state: 'ready', station: null, serial_number: null, error: null, message: stateMessages.ready },
    endless: { state: 'idle', message: null },
    conveyor: { state: 'idle', message: '' }
  };
}

export interface StationState {
  serverStartedAt: string;
  frameworkVersion: string;
  modelUpdatedAt: string;
  configUpdatedAt: string;
  productTypes: string[];
  currentProductType: string | null;
  changingProductType: string | null;
  locked: boolean;
  /** The client that locked the station; only it may unlock while it is connected. */
  lockHolder: number | null;
  screenLocked: boolean;
  online: boolean;
  outputHandlerEnabled: boolean;
  hasUpdates: boolean;
  updating: boolean;
  popup: PopupRecord | null;
  infoText: string | null;
  errorPage: ErrorPagePayload | null;
  recording: { default: ConfigRecordingState; endless: ModeState; conveyor: ModeState };
  inputFields: Record<string, UserInputField>;
  openInteractions: number;
}

const operationalModi = { default: 'Default', endless: 'Endless', conveyor: 'Conveyor' } as const;
const knownRequests: ReadonlySet<string> = new Set(clientMessageTypes);


const MAX_ECHOED_CHARS = 80;

/** A client's text as a refusal repeats it: a long one is cut, so that an answer never grows with what a client sends. */
function clipped(text: string): string {
  return text.length > MAX_ECHOED_CHARS ? `${text.slice(0, MAX_ECHOED_CHARS)}…` : text;
}

class RequestError extends Error {}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value) && !(value instanceof Uint8Array);
}

function digest(text: string): Buffer {
  return createHash('sha256').update(text, 'utf8').digest();
}

/** A new start stamp, never equal to the previous one even within the same millisecond. */
export function nextStartStamp(previous: string | null): string {
  let stamp = new Date().toISOString();
  if (stamp === previous) stamp = new Date(Date.parse(stamp) + 1).toISOString();
  return stamp;
}

function bumpPatch(version: string): string {
  const parts = version.split('.');
  const last = Number(parts.at(-1));
  if (!Number.isInteger(last)) return `${version}.1`;
  parts[parts.length - 1] = String(last + 1);
  return parts.join('.');
}

/** The simulated station: its state, its configuration and its answer to every request. */
export class Station {
  readonly state: StationState;
  readonly slots: Slot[];
  readonly cameras: number;
  hooks: CycleHooks;
  private readonly timers = new Timers();
  private readonly passwordDigest: Buffer;

  constructor(
    private readonly settings: SimulatorSettings,
    private readonly link: Link,
    private readonly log: SimLog
  ) {
    this.cameras = settings.cameras;
    this.slots = slotsFor(this.cameras, settings.mode === 'default' ? Math.max(settings.stations, settings.cameras) : settings.cameras);
    this.passwordDigest = digest(settings.password);
    const productTypes = ['Gehäuse G-100', 'Gehäuse G-200', 'Deckel D-50'];
    this.state = {
      serverStartedAt: nextStartStamp(null),
      frameworkVersion: '2.4.1',
      modelUpdatedAt: '2025-11-28T09:15:00.000Z',
      configUpdatedAt: '2025-12-01T06:00:00.000Z',
      productTypes,
      currentProductType: productTypes[0],
      changingProductType: null,
      locked: settings.locked,
      lockHolder: null,
      screenLocked: false,
      online: true,
      outputHandlerEnabled: true,
      hasUpdates: settings.hasUpdates,
      updating: false,
      popup: null,
      infoText: null,
      errorPage: null,
      recording: restingRecording(),
      inputFields: settings.inputs ? sampleInputFields() : {},
      openInteractions: 0
    };
    this.hooks = stationHooks(this);
  }

  get passwordRequired(): boolean {
    return this.settings.password !== '';
  }

  get effectivelyLocked(): boolean {
    return (this.state.locked && this.passwordRequired) || this.state.screenLocked;
  }

  /** Index of the current product type, which decides the look of the parts. */
  get variant(): number {
    return Math.max(0, this.state.productTypes.indexOf(this.state.currentProductType ?? ''));
  }

  configRecord(): ConfigRecord {
    const { settings, state } = this;
    const english = settings.language === 'en';
    return {
      framework_version: state.frameworkVersion,
      model_updated_at: state.modelUpdatedAt,
      config_updated_at: state.configUpdatedAt,
      server_started_at: state.serverStartedAt,
      device_name: 'quorin-station-01',
      product_types: [...state.productTypes],
      current_product_type: state.currentProductType,
      is_inferred_product_type: false,
      is_externally_controlled_product_type: false,
      use_input_field_config: false,
      user_input_field_config: state.inputFields,
      ui_texts: english ? { ...mockUiTexts } : {},
      ui_locale: english ? 'en-US' : 'de-DE',
      image_port: this.link.imagePort(),
      use_hands_free_mode: settings.handsFree,
      ui_modus_modus: settings.uiModus,
      operational_modus: operationalModi[settings.mode],
      pie_chart: this.pieChartConfig(),
      grid_layout: this.gridLayout(),
      is_locked: state.locked,
      password_required: this.passwordRequired,
      screen_locked: state.screenLocked,
      recording_state: { ...state.recording.default },
      endless_state: { ...state.recording.endless },
      conveyor_state: { ...state.recording.conveyor },
      is_online: state.online,
      popup: state.popup,
      info_text: state.infoText,
      has_updates: state.hasUpdates,
      is_output_handler_enabled: state.outputHandlerEnabled,
      disable_loop_on_screen_lock: false,
      upload_config: { ...sampleUploadConfig },
      ...settings.overrides
    };
  }

  /** The layout of the station's cameras, unless the settings lay another one over it. */
  gridLayout(): GridLayout | null {
    const { overrides } = this.settings;
    return 'grid_layout' in overrides ? (overrides.grid_layout ?? null) : gridLayoutFor(this.cameras, this.slots);
  }

  positionGrid() {
    return positionGridFor(this.cameras, this.slots);
  }

  private pieChartConfig(): PieChartConfig | null {
    const english = this.settings.language === 'en';
    const Title = english ? 'Defect distribution' : 'Fehlerverteilung';
    const formats = english ? { PartsFormat: 'Last {} parts', MinuteFormat: 'Last {} min', HourFormat: 'Last {} h' } : {};
    if (this.settings.pieChart === 'parts') return { Type: 'Parts', Options: [10, 50, 100], Title, ...formats };
    if (this.settings.pieChart === 'time') return { Type: 'Time', Options: [5, 30, 60, 480], Title, ...formats };
    return null;
  }

  /** Publishes a recording state of a mode and keeps it for the configuration. */
  setRecordingState(modus: RecordingModus, fields: { state: string; message?: string | null; station?: number | null; serial_number?: string | null }): void {
    if (modus === 'default') {
      const record: ConfigRecordingState = {
        state: fields.state,
        station: fields.station ?? null,
        serial_number: fields.serial_number ?? null,
        error: null,
        message: fields.message ?? ''
      };
      this.state.recording.default = record;
      this.link.broadcast('recording_state', { modus, ...record });
      return;
    }
    const message = fields.message ?? (modus === 'endless' ? null : '');
    this.state.recording[modus] = { state: fields.state, message };
    this.link.broadcast('recording_state', { modus, state: fields.state, station: null, serial_number: null, error: null, message });
  }

  /** The recording state the mode falls back to when nothing is going on. */
  resetRecording(): void {
    if (this.settings.mode === 'default') this.setRecordingState('default', { state: 'ready', message: stateMessages.ready });
    else this.setRecordingState(this.settings.mode, { state: 'idle' });
  }

  setOnline(online: boolean): void {
    this.state.online = online;
    this.link.broadcast('is_online', online);
  }

  setScreenLocked(locked: boolean): void {
    this.state.screenLocked = locked;
    this.link.broadcast('screen_locked', { locked });
  }

  showPopup(popup: PopupRecord | null): void {
    this.state.popup = popup;
    if (popup) this.link.broadcast('popup', popup);
    else this.link.broadcast('close_popup', null);
  }

  setInfoText(text: string | null): void {
    this.state.infoText = text;
    this.link.broadcast('info_text', { text });
  }

  showErrorPage(page: ErrorPagePayload): void {
    this.state.errorPage = page;
    this.link.broadcast('error_page', page);
  }

  /** A product type change as the station carries it out: busy message, then the new type and its grid layout. */
  changeProductType(name: string): void {
    this.state.changingProductType = name;
    this.link.broadcast('product_type', { message: stateMessages.productChange(name) });
    this.hooks.productChangeStarted();
    this.timers.after(this.settings.productChangeMs, () => {
      this.state.changingProductType = null;
      this.state.currentProductType = name;
      this.link.broadcast('product_type', name);
      this.link.broadcast('grid_layout', this.gridLayout());
      this.hooks.productChangeFinished();
    });
  }

  /** Forgets work in flight, as a restarted process does. */
  interrupt(): void {
    this.timers.cancelAll();
    this.state.changingProductType = null;
    this.state.updating = false;
    this.state.lockHolder = null;
  }

  /** A restarted station starts afresh: what it showed and what it was doing is gone; settings stay. */
  restarted(): void {
    this.interrupt();
    this.state.recording = restingRecording();
    this.state.popup = null;
    this.state.errorPage = null;
    this.state.infoText = null;
    this.state.openInteractions = 0;
  }

  clientLeft(client: number): void {
    if (this.state.lockHolder === client) this.state.lockHolder = null;
  }

  /** Answers one request; a request that fails gets an "error" naming its type, and its reason is returned. */
  handle(client: number, type: string, payload: unknown): string | null {
    try {
      if (!knownRequests.has(type)) throw new RequestError(`Unknown message type: ${clipped(type)}`);
      this.dispatch(client, type as ClientMessageType, payload);
      return null;
    } catch (error) {
      if (!(error instanceof RequestError)) throw error;
      this.log.info(`#${client} ${type} failed: ${error.message}`);
      this.link.reply(client, 'error', { event: type, error: error.message });
      return error.message;
    }
  }

  private dispatch(client: number, type: ClientMessageType, payload: unknown): void {
    const reply = (answerType: string, answer: unknown): void => this.link.reply(client, answerType, answer);
    switch (type) {
      case 'product_type':
        return this.requestProductType(client, payload);
      case 'user_input':
        return this.requestUserInput(client, payload);
      case 'unlock':
        return this.requestUnlock(client, payload);
    }
    if (payload !== null) throw new RequestError(`Invalid payload for ${clipped(type)}: expected none`);
    switch (type) {
      case 'ping':
        return reply('pong', null);
      case 'config':
        return reply('config', this.configRecord());
      case 'lock':
        if (this.state.locked) throw new RequestError('LOCK_ALREADY_LOCKED' satisfies LockErrorCode);
        this.state.locked = true;
        this.state.lockHolder = client;
        return this.link.broadcast('lock', null);
      case 'toggle_output_handler':
        this.refuseWhileLocked();
        this.state.outputHandlerEnabled = !this.state.outputHandlerEnabled;
        return this.link.broadcast('toggle_output_handler', { is_output_handler_enabled: this.state.outputHandlerEnabled });
      case 'check_updates':
        return reply('check_updates', { has_updates: this.state.hasUpdates });
      case 'update':
        return this.requestUpdate(client);
      case 'confirm_loop_setup_error': {
        const mode = this.settings.mode;
        if (this.state.recording[mode].state !== 'setup_error') throw new RequestError('Kein Einrichtungsfehler zu bestätigen');
        reply('confirm_loop_setup_error', null);
        return this.hooks.setupErrorConfirmed();
      }
      case 'reset_loop_cycle':
        return this.hooks.cycleReset();
      case 'confirm_error_page':
        this.state.errorPage = null;
        return;
      case 'confirm_popup':
        if (this.state.popup) this.showPopup(null);
        return;
      case 'restart_application':
        return this.link.restart(this.settings.restartDowntimeMs, 'restart_application');
      case 'restart_pc':
        return this.link.restart(this.settings.pcDowntimeMs, 'restart_pc');
      case 'shutdown_pc':
        return this.link.powerOff();
      case 'user_interaction_started':
        this.state.openInteractions += 1;
        return;
      case 'user_interaction_ended':
        this.state.openInteractions = Math.max(0, this.state.openInteractions - 1);
        return;
    }
  }

  private refuseWhileLocked(): void {
    if (this.effectivelyLocked) throw new RequestError('Station ist gesperrt');
  }

  private requestProductType(client: number, payload: unknown): void {
    if (typeof payload !== 'string' || payload === '') throw new RequestError('Invalid payload for product_type: expected a text');
    this.refuseWhileLocked();
    if (!this.state.productTypes.includes(payload)) throw new RequestError(`Unbekannter Produkttyp: ${clipped(payload)}`);
    if (this.state.changingProductType !== null) throw new RequestError('Ein Produkttypwechsel läuft bereits');
    if (payload === this.state.currentProductType) {
      this.link.reply(client, 'product_type', payload);
      return;
    }
    this.changeProductType(payload);
  }

  private requestUserInput(client: number, payload: unknown): void {
    if (!isRecord(payload)) throw new RequestError('Invalid payload for user_input: expected a record');
    this.refuseWhileLocked();
    const fields = this.state.inputFields;
    for (const [key, value] of Object.entries(payload)) {
      // Own fields only: a key such as "constructor" must not find what every object inherits.
      const field = Object.hasOwn(fields, key) ? fields[key] : undefined;
      if (!field) throw new RequestError(`Unbekanntes Feld: ${clipped(key)}`);
      const problem = checkFieldValue(field, value);
      if (problem) throw new RequestError(problem);
    }
    for (const [key, value] of Object.entries(payload)) fields[key] = { ...fields[key], Value: value };
    this.link.reply(client, 'user_input', null);
  }

  private requestUnlock(client: number, payload: unknown): void {
    const fail = (code: LockErrorCode): never => {
      throw new RequestError(code);
    };
    if (payload !== null && typeof payload !== 'string') fail('UNLOCK_PASSWORD_VALIDATION_ERROR');
    if (!this.state.locked) fail('UNLOCK_ALREADY_UNLOCKED');
    const holder = this.state.lockHolder;
    if (holder !== null && holder !== client) fail('UNLOCK_NOT_LOCKER');
    if (this.passwordRequired) {
      if (payload === null || payload === '') fail('UNLOCK_PASSWORD_REQUIRED');
      if (!timingSafeEqual(digest(payload as string), this.passwordDigest)) fail('UNLOCK_PASSWORD_INCORRECT');
    }
    this.state.locked = false;
    this.state.lockHolder = null;
    this.link.broadcast('unlock', null);
  }

  /** "update" is answered with a status, also when refused: the update flow waits for nothing else. */
  private requestUpdate(client: number): void {
    const refusal = this.effectivelyLocked ? 'Station ist gesperrt' : this.state.updating ? 'Ein Update läuft bereits' : !this.state.hasUpdates ? 'Kein Update verfügbar' : null;
    if (refusal !== null) {
      this.log.info(`#${client} update refused: ${refusal}`);
      this.link.reply(client, 'update', { status: 'error', error: refusal });
      return;
    }
    this.state.updating = true;
    this.link.broadcast('update', { status: 'downloading' });
    const step = this.settings.updateStepMs;
    this.timers.after(step, () => this.link.broadcast('update', { status: 'installing' }));
    this.timers.after(2 * step, () => this.finishUpdate());
  }

  private finishUpdate(): void {
    const done = (): void => {
      this.state.updating = false;
    };
    switch (this.settings.updateOutcome) {
      case 'success':
        this.applyUpdate();
        done();
        return this.link.broadcast('update', { status: 'success' });
      case 'error':
        done();
        return this.link.broadcast('update', { status: 'error', error: 'Installation fehlgeschlagen: Paketprüfung nicht bestanden' });
      case 'restart':
        return this.link.restart(this.settings.updateDowntimeMs, 'update', () => {
          this.applyUpdate();
          done();
        });
      case 'unchanged':
        return this.link.restart(this.settings.updateDowntimeMs, 'update', done);
    }
  }

  private applyUpdate(): void {
    const now = new Date().toISOString();
    this.state.frameworkVersion = bumpPatch(this.state.frameworkVersion);
    this.state.modelUpdatedAt = now;
    this.state.configUpdatedAt = now;
    this.state.hasUpdates = false;
    this.log.info(`update applied: framework ${this.state.frameworkVersion}`);
  }
}

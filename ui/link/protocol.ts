/**
 * The application protocol between this UI and the inspection backend: message types of both
 * directions and their payload records. Every frame is the MessagePack list [type, payload].
 *
 * Plain TypeScript only (no framework imports): the station simulator loads this module in Node.
 * Payload records describe what a well-behaved backend sends; fields it may leave out are optional,
 * and readers still treat incoming values as untrusted.
 */

export const backendHost = 'localhost';
export const backendPort = '8888';
export const backendWsUrl = `ws://${backendHost}:${backendPort}`;

/** A URL containing this marker selects the simulated backend instead of a real socket. */
export const simulatedBackendMarker = 'MOCK';

/** Types whose frames are never written to the log (image batches and the keep-alive exchange). */
export const quietMessageTypes: ReadonlySet<string> = new Set(['image_datas', 'ping', 'pong']);

/** Types whose maps keep the backend's key order (field lists and choice lists are shown in it). */
export const orderedMessageTypes: ReadonlySet<string> = new Set(['config']);

/** Messages the UI sends. */
export const clientMessageTypes = [
  'ping',
  'config',
  'product_type',
  'user_input',
  'lock',
  'unlock',
  'toggle_output_handler',
  'check_updates',
  'update',
  'confirm_loop_setup_error',
  'reset_loop_cycle',
  'confirm_error_page',
  'confirm_popup',
  'restart_application',
  'restart_pc',
  'shutdown_pc',
  'user_interaction_started',
  'user_interaction_ended'
] as const;
export type ClientMessageType = (typeof clientMessageTypes)[number];

/** Messages the backend sends. */
export const serverMessageTypes = [
  'pong',
  'ready',
  'config',
  'error',
  'product_type',
  'grid_layout',
  'cycle_complete',
  'new_cycle',
  'image_datas',
  'recording_state',
  'lock',
  'unlock',
  'screen_locked',
  'is_online',
  'popup',
  'close_popup',
  'info_text',
  'pie_chart_part',
  'toggle_output_handler',
  'check_updates',
  'update',
  'error_page',
  'user_input',
  'confirm_loop_setup_error'
] as const;
export type ServerMessageType = (typeof serverMessageTypes)[number];

export type MessageType = ClientMessageType | ServerMessageType;

/** Time-outs (ms) that the senders of these requests use. */
export const requestTimeouts = {
  product_type: 5000,
  user_input: 5000,
  lock: 2000,
  unlock: 3000,
  toggle_output_handler: 2000,
  confirm_loop_setup_error: 3000
} as const satisfies Partial<Record<ClientMessageType, number>>;

/** Error codes of failed lock and unlock requests (the `error` field of an "error" message). */
export const lockErrorCodes = [
  'UNLOCK_PASSWORD_REQUIRED',
  'UNLOCK_PASSWORD_INCORRECT',
  'UNLOCK_PASSWORD_VALIDATION_ERROR',
  'UNLOCK_ALREADY_UNLOCKED',
  'UNLOCK_NOT_LOCKER',
  'LOCK_ALREADY_LOCKED'
] as const;
export type LockErrorCode = (typeof lockErrorCodes)[number];

// ---------------------------------------------------------------------------------------------
// Payload records

/** Payload of "error": the failed request's type and an error text or code. */
export interface ErrorPayload {
  event?: string | null;
  error?: string | number | null;
}

export type OperationalModus = 'Default' | 'Endless' | 'Conveyor';
export type UiModus = 'Images' | 'PieChart' | 'Placeholder';
export type RecordingModus = 'default' | 'endless' | 'conveyor';

export const recordingStateNames = [
  'idle',
  'dont_record',
  'not_configured',
  'ready',
  'ready_enter_sn',
  'serial_number_acquired',
  'serial_number_failed',
  'recording',
  'preparing',
  'finalizing',
  'setup_error',
  'image_error',
  'signal_handler_error',
  'missing_images'
] as const;
export type RecordingStateName = (typeof recordingStateNames)[number];

/** Payload of "recording_state". */
export interface RecordingStatePayload {
  modus: RecordingModus | string;
  state: RecordingStateName | string;
  station?: number | null;
  serial_number?: string | null;
  error?: unknown;
  message?: string | null;
}

/** `recording_state` inside a configuration: the same record without `modus`. */
export type ConfigRecordingState = Omit<RecordingStatePayload, 'modus'>;

/** `endless_state` and `conveyor_state` inside a configuration. */
export interface ModeState {
  state?: string | null;
  message?: string | null;
}

/** A point of an outline, in image pixels. */
export interface Point {
  x: number;
  y: number;
}

/** One detection on an image. `label` "OK" means no defect. */
export interface AnnotationRecord {
  label: string;
  label_alias?: string | null;
  type?: 'polygon' | null;
  probability?: number | null;
  coordinates?: Point[] | null;
  inspection_type?: string | null;
  model_name?: string | null;
  model_version?: string | null;
  meta?: Record<string, unknown> | null;
}

/** One element of an "image_datas" batch. */
export interface ImageRecord {
  perspective: number | null;
  index?: number | null;
  annotations?: AnnotationRecord[] | null;
  is_model_error?: boolean;
  serial_number?: string | null;
  product_type?: string | null;
  creation_time?: number | null;
  production_line?: string | null;
  recording_time?: number | string | null;
  model_time?: number | string | null;
  defects_time?: number | string | null;
  polygons_time?: number | string | null;
  ui_update_time?: number | string | null;
  record_to_save_time?: number | string | null;
  /** Sent only by the simulated backend; the UI loads pictures from the image server. */
  image?: Uint8Array | null;
}

/** A slot of the position-match grid of "cycle_complete". */
export interface GridPosition {
  perspective: number;
  index: number;
}

/** Payload of "cycle_complete": rows of positions. */
export type PositionMatchGrid = GridPosition[][];

/** Grid layout, in the configuration and in "grid_layout". Integer keys arrive as text. */
export interface GridLayout {
  /** Equal column widths the rows are divided into; without a usable count, as wide as the widest row. */
  columns?: number | null;
  rows: number[][];
  /** Slots per perspective id; an id not in the map, or no map, takes one slot. */
  slice_counts?: Record<string, number> | null;
}

/** Statistics configuration (`pie_chart`). */
export interface PieChartConfig {
  Type: 'Parts' | 'Time';
  Options: number[];
  PartsFormat?: string | null;
  MinuteFormat?: string | null;
  HourFormat?: string | null;
  Title?: string | null;
}

export type UserInputFieldType = 'text' | 'dropdown' | 'switch' | 'int' | 'date' | 'datetime' | 'multiselect';

/** A value an input field editor produces. */
export type UserInputValue = string | boolean | number | string[];

/** An item of a "multiselect" field. */
export interface MultiselectItem {
  text: string;
  [key: string]: unknown;
}

/** A backend-defined input field (`user_input_field_config` entry). Unknown types show a label only. */
export interface UserInputField {
  Name: string;
  Type: UserInputFieldType | string;
  Default?: unknown;
  /** "dropdown": value-to-label record or list of texts; "multiselect": list of items. */
  Values?: Record<string, string> | string[] | MultiselectItem[] | null;
  Value?: unknown;
  [key: string]: unknown;
}

/** Payload of "user_input": field key to the field's current value. */
export type UserInputPayload = Record<string, UserInputValue>;

/** Popup, in "popup" and in the configuration. `message` is HTML. */
export interface PopupRecord {
  message: string;
  is_modal?: boolean | null;
  confirm_text?: string | null;
}

/** Payload of "error_page". `message` is HTML. */
export interface ErrorPagePayload {
  title: string;
  message: string;
  code?: string | number | null;
}

/** Payload of "info_text". */
export interface InfoTextPayload {
  text: string | null;
}

/** Payload of "screen_locked". */
export interface ScreenLockedPayload {
  locked: boolean;
}

/** Payload of "pie_chart_part": class label to count, and the part's moment in seconds. */
export interface PieChartPartPayload {
  counts: Record<string, number>;
  timestamp: number;
}

/** Payload of "toggle_output_handler" from the backend. */
export interface OutputHandlerPayload {
  is_output_handler_enabled: boolean;
}

/** Payload of "check_updates" from the backend. */
export interface CheckUpdatesPayload {
  has_updates: boolean;
}

/** Payload of "update" from the backend: "success", "error" or another text while running. */
export interface UpdatePayload {
  status: 'success' | 'error' | string;
  error?: string | null;
}

/** Payload of "product_type" from the backend while a change is under way. */
export interface ProductTypeProgress {
  message: string;
}

/** Opaque configuration stamps, compared only for equality. */
export type ConfigStamp = string | number | boolean | null;

/** Payload of "config". Every field is optional; readers apply the defaults. */
export interface ConfigRecord {
  product_types?: string[] | null;
  current_product_type?: string | null;
  is_inferred_product_type?: boolean | null;
  is_externally_controlled_product_type?: boolean | null;
  use_input_field_config?: boolean | null;
  user_input_field_config?: Record<string, UserInputField> | null;
  ui_texts?: Record<string, string> | null;
  ui_locale?: string | null;
  image_port?: number | null;
  use_hands_free_mode?: boolean | null;
  ui_modus_modus?: UiModus | null;
  operational_modus?: OperationalModus | null;
  pie_chart?: PieChartConfig | null;
  grid_layout?: GridLayout | null;
  framework_version?: string | null;
  model_updated_at?: string | number | null;
  config_updated_at?: unknown;
  server_started_at?: ConfigStamp;
  is_locked?: boolean;
  password_required?: boolean;
  screen_locked?: boolean | null;
  recording_state?: ConfigRecordingState | null;
  endless_state?: ModeState | null;
  conveyor_state?: ModeState | null;
  is_online?: boolean | null;
  popup?: PopupRecord | null;
  info_text?: string | null;
  has_updates?: boolean;
  is_output_handler_enabled?: boolean | null;
  /** Sent by the simulated backend; not read by the UI. */
  device_name?: string | null;
  disable_loop_on_screen_lock?: boolean | null;
  upload_config?: Record<string, unknown> | null;
}

/** Payload of each message the UI sends. */
export interface ClientPayloads {
  ping: null;
  config: null;
  product_type: string;
  user_input: UserInputPayload;
  lock: null;
  /** The password, or null when the field is empty. Never logged. */
  unlock: string | null;
  toggle_output_handler: null;
  check_updates: null;
  update: null;
  confirm_loop_setup_error: null;
  reset_loop_cycle: null;
  confirm_error_page: null;
  confirm_popup: null;
  restart_application: null;
  restart_pc: null;
  shutdown_pc: null;
  user_interaction_started: null;
  user_interaction_ended: null;
}

/** Payload of each message the backend sends. */
export interface ServerPayloads {
  pong: null;
  ready: unknown;
  config: ConfigRecord;
  error: ErrorPayload;
  product_type: string | ProductTypeProgress;
  grid_layout: GridLayout | null;
  cycle_complete: PositionMatchGrid | null;
  new_cycle: null;
  image_datas: ImageRecord[];
  recording_state: RecordingStatePayload;
  lock: unknown;
  unlock: unknown;
  screen_locked: ScreenLockedPayload;
  is_online: boolean;
  popup: PopupRecord;
  close_popup: null;
  info_text: InfoTextPayload;
  pie_chart_part: PieChartPartPayload;
  toggle_output_handler: OutputHandlerPayload;
  check_updates: CheckUpdatesPayload;
  update: UpdatePayload;
  error_page: ErrorPagePayload;
  user_input: unknown;
  confirm_loop_setup_error: unknown;
}

/** The payload type of an incoming message of type T; `unknown` for types outside the catalogue. */
export type IncomingPayload<T extends string> = T extends keyof ServerPayloads ? ServerPayloads[T] : unknown;

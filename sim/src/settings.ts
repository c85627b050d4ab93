import type { ConfigRecord, UiModus } from '../../ui/link/protocol.ts';
import type { Answer } from './answers.ts';
import type { LogSink } from './log.ts';
import type { ImageSize } from './picture.ts';

export type StationMode = 'default' | 'endless' | 'conveyor';
export type PieChartKind = 'parts' | 'time';
export type UpdateOutcome = 'restart' | 'success' | 'error' | 'unchanged';

/** Occasional happenings that autoplay mixes into the part stream. */
export const eventNames = [
  'popup',
  'error-page',
  'info-text',
  'online',
  'setup-error',
  'station-error',
  'screen-lock',
  'product-type'
] as const;
export type EventName = (typeof eventNames)[number];

/** Development password of the simulated station; real stations have their own. */
export const DEFAULT_PASSWORD = 'quorin';

export interface SimulatorSettings {
  /** WebSocket port; 0 picks a free one (tests). */
  port: number;
  /** Port of the image server; 0 picks a free one (announced as `image_port`). */
  imagePort: number;
  /** The Cache-Control header of the pictures; a real image server may allow caching. */
  imageCacheControl: string;
  /** Drive parts, states and events by itself; off, it only answers and sends what it is told. */
  autoplay: boolean;
  mode: StationMode;
  uiModus: UiModus;
  pieChart: PieChartKind | null;
  /** Unlock password; empty means unlocking needs none. */
  password: string;
  locked: boolean;
  /** Parts per minute. */
  rate: number;
  cameras: number;
  stations: number;
  imageSize: ImageSize;
  defectRate: number;
  /** Outlines per defective image; 0: one or two defects at the view's own sites. */
  annotations: number;
  /** Points of each of those outlines. */
  outlinePoints: number;
  /** Looks per camera slot encoded at start and reused for every part; 0: pictures encoded on demand. */
  looks: number;
  inputs: boolean;
  handsFree: boolean;
  language: 'de' | 'en';
  events: EventName[];
  eventIntervalMs: number;
  hasUpdates: boolean;
  updateOutcome: UpdateOutcome;
  restartDowntimeMs: number;
  updateDowntimeMs: number;
  pcDowntimeMs: number;
  productChangeMs: number;
  /** Time between the steps of an update (downloading, installing, done). */
  updateStepMs: number;
  /** How long a modal popup event stays before the station closes it. */
  popupCloseMs: number;
  /** How long the info text, offline and screen lock events last. */
  noticeMs: number;
  /** How long a station error (image, signal handler, missing images) lasts. */
  stationErrorMs: number;
  /** Loopback port of the control command stream; 0 picks a free one; null: none. */
  controlPort: number | null;
  /** A client with more unsent data than this does not read and is dropped. */
  clientBacklogBytes: number;
  /** Bytes of received messages kept for `waitForMessage` and `messages`. */
  receivedBytesLimit: number;
  /** Send "ready" to every client as soon as it connects. */
  sendReady: boolean;
  seed: number;
  /** Scripted answers in force from the start (see `Simulator.answer`). */
  answers: Array<{ type: string; answer: Answer; times: number | null }>;
  /** Configuration fields laid over the station's own. */
  overrides: Partial<ConfigRecord>;
  /** Log every message (except the keep-alive); off, only the station's own events. */
  logMessages: boolean;
  log: LogSink;
}

export function defaultSettings(): SimulatorSettings {
  return {
    port: 8888,
    imagePort: 8889,
    imageCacheControl: 'no-store',
    autoplay: false,
    mode: 'default',
    uiModus: 'Images',
    pieChart: 'parts',
    password: DEFAULT_PASSWORD,
    locked: false,
    rate: 4,
    cameras: 4,
    stations: 4,
    imageSize: { width: 2448, height: 2048 },
    defectRate: 0.3,
    annotations: 0,
    outlinePoints: 40,
    looks: 0,
    inputs: false,
    handsFree: false,
    language: 'de',
    events: [],
    eventIntervalMs: 30000,
    hasUpdates: false,
    updateOutcome: 'restart',
    restartDowntimeMs: 3000,
    updateDowntimeMs: 5000,
    pcDowntimeMs: 10000,
    productChangeMs: 1500,
    updateStepMs: 1000,
    popupCloseMs: 8000,
    noticeMs: 15000,
    stationErrorMs: 6000,
    controlPort: null,
    clientBacklogBytes: 64 * 1024 * 1024,
    receivedBytesLimit: 32 * 1024 * 1024,
    sendReady: true,
    seed: Date.now() >>> 0,
    answers: [],
    overrides: {},
    logMessages: true,
    log: (line) => console.log(line)
  };
}

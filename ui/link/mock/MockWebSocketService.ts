import { encodeFrame, type FrameBytes } from '../codec';
import { payloadForLog } from '../logPayload';
import { MOCK_CAM_COUNT, MOCK_PRODUCT_TYPES, mockConfig, mockRecordingCycle, mockStateDuration } from './mockConfig';
import { drawLogoSample, type SampleImageMaker } from './mockSampleImage';
import { quietMessageTypes, type AnnotationRecord, type ImageRecord, type RecordingStatePayload } from '../protocol';
import { WebSocketService, type ConnectionConfig } from '../WebSocketService';

const CONNECT_DELAY_MS = 500;
const FIRST_CONFIG_DELAY_MS = 100;
const ANSWER_DELAY_MS = 100;
const PRODUCT_TYPE_PROGRESS_MS = 50;
const PRODUCT_TYPE_DONE_MS = 1500;
const FIRST_BATCH_MS = 1000;
const BATCH_INTERVAL_MS = 3000;
const ONLINE_CHECK_MS = 15000;
const ONLINE_FLIP_CHANCE = 0.1;
const DEFECT_LABELS = ['DENT', 'SCRATCH', 'CRACK', 'DISCOLORATION'] as const;

type Timer = ReturnType<typeof setTimeout>;

/**
 * A connection that needs no backend: it opens no socket and makes up plausible backend messages,
 * which it feeds through the inherited frame handling exactly as if they had arrived on a socket.
 * Selected by the factory for URLs that contain "MOCK" (development builds only).
 */
export class MockWebSocketService extends WebSocketService {
  mockInterval: ReturnType<typeof setInterval> | null = null;
  mockStatusInterval: ReturnType<typeof setInterval> | null = null;
  mockRecordingStateInterval: Timer | null = null;
  mockCamCount = MOCK_CAM_COUNT;
  mockProductTypes: string[] = [...MOCK_PRODUCT_TYPES];
  cachedLogoImage: Uint8Array | null = null;
  mockIsOnline = true;
  mockRecordingState: RecordingStatePayload;

  private readonly recordingCycle = mockRecordingCycle();
  private recordingStep = 0;
  /** One-shot timers of pending answers and start-up steps, cancelled on disconnect. */
  private readonly pendingTimers = new Set<Timer>();
  private sampleImage: Promise<Uint8Array> | null = null;
  /** Raised whenever the simulated data stops, so that a batch still waiting for its image is dropped. */
  private dataGeneration = 0;

  constructor(
    config: ConnectionConfig,
    private readonly makeSampleImage: SampleImageMaker = drawLogoSample
  ) {
    super(config);
    this.mockRecordingState = this.recordingCycle[0];
  }

  protected async doConnect(): Promise<void> {}

  protected async doDisconnect(): Promise<void> {}

  protected async doSend(_bytes: FrameBytes): Promise<void> {}

  async connect(): Promise<void> {
    console.log('[MOCK] Connecting to mock WebSocket...');
    await new Promise<void>((resolve) => this.later(CONNECT_DELAY_MS, resolve));
    this.updateStatus(true);
    await this.startKeepAlive();
    console.log('[MOCK] Connected to mock WebSocket');
    this.later(FIRST_CONFIG_DELAY_MS, () => this.sendMockConfig());
    this.startMockData();
  }

  async disconnect(): Promise<void> {
    console.log('[MOCK] Disconnecting from mock WebSocket...');
    this.stopMockData();
    for (const timer of this.pendingTimers) clearTimeout(timer);
    this.pendingTimers.clear();
    void this.stopKeepAlive();
    this.updateStatus(false);
  }

  /** Logs the request and schedules its simulated answer; never fails and starts no time-out. */
  async send(type: string, payload: unknown = null, _timeout: number | null = null): Promise<void> {
    if (!quietMessageTypes.has(type)) {
      console.log('[MOCK] Sent:', type, payloadForLog(type, payload, encodeFrame(type, payload).byteLength));
    }
    switch (type) {
      case 'ping':
        this.later(ANSWER_DELAY_MS, () => this.deliver('pong', null));
        return;
      case 'config':
        this.later(ANSWER_DELAY_MS, () => this.sendMockConfig());
        return;
      case 'product_type': {
        const name = String(payload);
        this.later(PRODUCT_TYPE_PROGRESS_MS, () =>
          this.deliver('product_type', { message: `Changing product type to ${name}, please wait...` })
        );
        this.later(PRODUCT_TYPE_DONE_MS, () => this.deliver('product_type', name));
        return;
      }
      case 'is_online':
        this.later(ANSWER_DELAY_MS, () => this.deliver('is_online', this.mockIsOnline));
        return;
    }
  }

  private sendMockConfig(): void {
    const config = mockConfig(this.mockProductTypes, this.mockRecordingState);
    console.log('[MOCK] Sending config:', config);
    this.deliver('config', config);
  }

  private startMockData(): void {
    this.stopMockData();
    const generation = this.dataGeneration;
    this.later(FIRST_BATCH_MS, () => void this.sendImageBatch(generation));
    this.mockInterval = setInterval(() => void this.sendImageBatch(generation), BATCH_INTERVAL_MS);
    this.mockStatusInterval = setInterval(() => {
      if (Math.random() >= ONLINE_FLIP_CHANCE) return;
      this.mockIsOnline = !this.mockIsOnline;
      console.log('[MOCK] Internet status changed to:', this.mockIsOnline ? 'Online' : 'Offline');
    }, ONLINE_CHECK_MS);
    this.recordingStep = 0;
    this.sendRecordingState();
  }

  private stopMockData(): void {
    this.dataGeneration += 1;
    if (this.mockInterval !== null) clearInterval(this.mockInterval);
    if (this.mockStatusInterval !== null) clearInterval(this.mockStatusInterval);
    if (this.mockRecordingStateInterval !== null) clearTimeout(this.mockRecordingStateInterval);
    this.mockInterval = null;
    this.mockStatusInterval = null;
    this.mockRecordingStateInterval = null;
  }

  private sendRecordingState(): void {
    const state = this.recordingCycle[this.recordingStep];
    this.mockRecordingState = state;
    this.deliver('recording_state', state);
    this.mockRecordingStateInterval = setTimeout(() => {
      this.recordingStep = (this.recordingStep + 1) % this.recordingCycle.length;
      this.sendRecordingState();
    }, mockStateDuration(state.state));
  }

  private async sendImageBatch(generation: number): Promise<void> {
    const hasDefect = Math.random() > 0.7;
    const serialNumber = `SN${Math.floor(Math.random() * 1000000)}`;
    const labels = Array.from({ length: this.mockCamCount }, (_, camera) =>
      hasDefect && (camera === 0 || Math.random() < 0.5) ? DEFECT_LABELS[Math.floor(Math.random() * DEFECT_LABELS.length)] : 'OK'
    );
    const image = await this.logoImage();
    if (generation !== this.dataGeneration) return;
    const records = labels.map((label, perspective) => mockImageRecord(perspective, label, serialNumber, image));
    console.log('[MOCK] Sending image_datas:', serialNumber, 'perspectives:', records.length, 'hasDefect:', hasDefect);
    this.deliver('image_datas', records);
  }

  /** The sample image, made once; a failure is logged and the batch goes out without picture bytes. */
  private async logoImage(): Promise<Uint8Array | null> {
    if (this.cachedLogoImage) return this.cachedLogoImage;
    this.sampleImage ??= this.makeSampleImage();
    try {
      this.cachedLogoImage = await this.sampleImage;
      return this.cachedLogoImage;
    } catch (error) {
      this.sampleImage = null;
      console.error('[MOCK] Failed to create sample image:', error);
      return null;
    }
  }

  /** Passes a made-up message through the same decoding, logging and dispatch as a real frame. */
  private deliver(type: string, payload: unknown): void {
    this.receiveFrame(encodeFrame(type, payload));
  }

  private later(ms: number, action: () => void): void {
    const timer = setTimeout(() => {
      this.pendingTimers.delete(timer);
      action();
    }, ms);
    this.pendingTimers.add(timer);
  }
}

function mockImageRecord(perspective: number, label: string, serialNumber: string, image: Uint8Array | null): ImageRecord {
  const ok = label === 'OK';
  const annotation: AnnotationRecord = {
    label,
    type: ok ? null : 'polygon',
    probability: 0.85 + Math.random() * 0.15,
    coordinates: ok
      ? null
      : [
          { x: 100, y: 100 },
          { x: 200, y: 100 },
          { x: 200, y: 200 },
          { x: 100, y: 200 }
        ],
    inspection_type: 'surface_inspection',
    model_name: 'mock_model',
    model_version: 'v1.0',
    meta: { area: ok ? 0 : 10000 }
  };
  return {
    creation_time: Date.now() / 1000,
    image,
    annotations: [annotation],
    is_model_error: false,
    perspective,
    index: 0,
    serial_number: serialNumber,
    product_type: 'MockProduct',
    production_line: 'Line1',
    recording_time: 0.1,
    model_time: 0.05,
    defects_time: 0.01,
    polygons_time: 0.01,
    ui_update_time: 0.02,
    record_to_save_time: null
  };
}

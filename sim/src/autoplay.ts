import type { PartFeed } from './feed.ts';
import type { SimLog } from './log.ts';
import type { Random } from './random.ts';
import type { EventName, SimulatorSettings } from './settings.ts';
import { stationHooks, type Station } from './station.ts';
import { noticeTexts, stateMessages } from './texts.ts';
import { Timers } from './timers.ts';

/**
 * Runs the station by itself: the part cycle of the operating mode, and the occasional events
 * chosen in the settings. Requests that touch the cycle (reset, setup error confirmation) reach it
 * through the station's hooks.
 */
export class Autoplay {
  private readonly cycleTimers = new Timers();
  private readonly eventTimers = new Timers();
  private running = false;
  /** Each cycle loop has its number; a loop whose number is no longer current ends. */
  private loop = 0;
  /** When the current part began; its steps are placed at shares of the part time from here. */
  private partStart = 0;
  private pendingSetupError = false;
  private pendingStationError = false;
  private confirmSetupError: ((confirmed: boolean) => void) | null = null;
  private modalPopupNext = false;

  constructor(
    private readonly settings: SimulatorSettings,
    private readonly station: Station,
    private readonly feed: PartFeed,
    private readonly rng: Random,
    private readonly log: SimLog
  ) {}

  get isRunning(): boolean {
    return this.running;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.station.hooks = {
      setupErrorConfirmed: () => (this.confirmSetupError ? this.confirmSetupError(true) : this.station.resetRecording()),
      cycleReset: () => this.resetCycle(),
      productChangeStarted: () => this.pauseForProductChange(),
      productChangeFinished: () => {
        if (this.running && !this.confirmSetupError) this.startLoop();
      }
    };
    this.startLoop();
    if (this.settings.events.length > 0) void this.eventLoop();
  }

  /** Stops all activity and takes back what events left switched (offline, screen lock, notices). */
  stop(): void {
    if (!this.running) return;
    this.running = false;
    this.loop += 1;
    this.cycleTimers.cancelAll();
    this.eventTimers.cancelAll();
    this.pendingSetupError = false;
    this.pendingStationError = false;
    this.confirmSetupError?.(false);
    this.station.hooks = stationHooks(this.station);
    const { state } = this.station;
    if (!state.online) this.station.setOnline(true);
    if (state.screenLocked) this.station.setScreenLocked(false);
    if (state.infoText !== null) this.station.setInfoText(null);
  }

  private get partMs(): number {
    return 60000 / this.settings.rate;
  }

  private startLoop(): void {
    this.loop += 1;
    this.cycleTimers.cancelAll();
    void this.cycleLoop(this.loop);
  }

  /** Abandons the current part and starts over from the mode's resting state. */
  private resetCycle(): void {
    this.log.info('cycle reset by the operator');
    this.loop += 1;
    this.cycleTimers.cancelAll();
    this.confirmSetupError?.(false);
    this.station.resetRecording();
    this.cycleTimers.after(500, () => this.startLoop());
  }

  /** A station does not record while it changes the product type: the part in progress is abandoned. */
  private pauseForProductChange(): void {
    if (this.confirmSetupError) return;
    this.loop += 1;
    this.cycleTimers.cancelAll();
    this.station.resetRecording();
  }

  /** Waits until `share` of the part time has passed since the part began. False when cancelled. */
  private at(share: number): Promise<boolean> {
    return this.cycleTimers.sleep(Math.max(0, this.partStart + share * this.partMs - Date.now()));
  }

  /**
   * Parts follow each other at the set rate: each begins one part time after the one before, so
   * the time spent sending does not add up; a loop that fell behind by a whole part starts afresh.
   */
  private async cycleLoop(id: number): Promise<void> {
    let start = Date.now();
    while (this.running && id === this.loop && this.station.state.changingProductType === null) {
      const interrupted = this.pendingSetupError || this.pendingStationError;
      if (!(await this.interruptions()) || id !== this.loop) return;
      if (interrupted) start = Date.now();
      this.partStart = start;
      const mode = this.settings.mode;
      const finished = mode === 'default' ? await this.defaultPart() : mode === 'endless' ? await this.endlessPart() : await this.conveyorPart();
      if (!finished || id !== this.loop) return;
      start += this.partMs;
      if (start < Date.now() - this.partMs) start = Date.now();
    }
  }

  /** Setup and station errors take effect between parts. False when the loop was cancelled. */
  private async interruptions(): Promise<boolean> {
    const mode = this.settings.mode;
    if (this.pendingStationError) {
      this.pendingStationError = false;
      if (mode === 'default') this.station.setRecordingState('default', { state: 'image_error', message: stateMessages.imageError });
      else if (mode === 'endless') this.station.setRecordingState('endless', { state: 'missing_images', message: stateMessages.missingImages });
      else this.station.setRecordingState('conveyor', { state: 'signal_handler_error', message: stateMessages.signalError });
      if (!(await this.cycleTimers.sleep(this.settings.stationErrorMs))) return false;
      this.station.resetRecording();
    }
    if (this.pendingSetupError) {
      this.pendingSetupError = false;
      this.station.setRecordingState(mode, { state: 'setup_error', message: stateMessages.setupError });
      const confirmed = await new Promise<boolean>((resolve) => {
        this.confirmSetupError = resolve;
      });
      this.confirmSetupError = null;
      if (!confirmed) return false;
      this.station.resetRecording();
    }
    return true;
  }

  /** Stations one after another, each recording its camera slots, framed by the serial number scan. */
  private async defaultPart(): Promise<boolean> {
    const station = this.station;
    const stations = this.settings.stations;
    station.setRecordingState('default', { state: 'ready_enter_sn', message: stateMessages.readyEnterSn });
    if (this.rng.chance(0.08)) {
      if (!(await this.at(0.08))) return false;
      station.setRecordingState('default', { state: 'serial_number_failed', message: stateMessages.serialFailed });
      if (!(await this.at(0.16))) return false;
      station.setRecordingState('default', { state: 'ready_enter_sn', message: stateMessages.readyEnterSn });
    }
    if (!(await this.at(0.22))) return false;
    const part = this.feed.newPart();
    const serial_number = part.serialNumber;
    station.setRecordingState('default', { state: 'serial_number_acquired', message: stateMessages.serialAcquired(serial_number), serial_number });
    if (!(await this.at(0.27))) return false;
    this.feed.newCycle();
    const span = 0.55 / stations;
    for (let n = 1; n <= stations; n++) {
      const begin = 0.27 + (n - 1) * span;
      station.setRecordingState('default', { state: 'recording', station: n, serial_number, message: stateMessages.recording(n) });
      if (!(await this.at(begin + 0.7 * span))) return false;
      this.feed.sendImages(part, part.images.filter((_image, k) => k % stations === n - 1));
      if (n < stations) {
        station.setRecordingState('default', { state: 'preparing', station: n, serial_number, message: stateMessages.preparing(n) });
        if (!(await this.at(begin + span))) return false;
      }
    }
    station.setRecordingState('default', { state: 'finalizing', serial_number, message: stateMessages.finalizing });
    if (!(await this.at(0.92))) return false;
    this.feed.complete(part);
    station.setRecordingState('default', { state: 'ready', message: stateMessages.ready });
    return this.at(1);
  }

  /** Continuous inspection: every part recorded by all cameras at once. */
  private async endlessPart(): Promise<boolean> {
    this.station.setRecordingState('endless', { state: 'recording' });
    const part = this.feed.newPart();
    if (!(await this.at(0.15))) return false;
    this.feed.sendPart(part);
    this.station.setRecordingState('endless', { state: 'idle' });
    return this.at(1);
  }

  /** A part passing the cameras one after another on the belt. */
  private async conveyorPart(): Promise<boolean> {
    this.feed.newCycle();
    const part = this.feed.newPart();
    const images = part.images.length;
    for (let k = 0; k < images; k++) {
      if (!(await this.at((0.6 * (k + 1)) / images))) return false;
      this.feed.sendImages(part, [part.images[k]]);
    }
    this.feed.complete(part);
    return this.at(1);
  }

  private async eventLoop(): Promise<void> {
    const events = this.settings.events;
    for (let i = 0; await this.eventTimers.sleep(this.settings.eventIntervalMs); i++) {
      this.fire(events[i % events.length]);
    }
  }

  private fire(name: EventName): void {
    this.log.info(`event: ${name}`);
    const station = this.station;
    const later = (ms: number, action: () => void): void => this.eventTimers.after(ms, action);
    switch (name) {
      case 'popup':
        if (this.modalPopupNext) {
          station.showPopup({ message: noticeTexts.popupModal, is_modal: true });
          later(this.settings.popupCloseMs, () => station.showPopup(null));
        } else {
          station.showPopup({ message: noticeTexts.popupDismissible, is_modal: false, confirm_text: noticeTexts.popupConfirm });
        }
        this.modalPopupNext = !this.modalPopupNext;
        return;
      case 'error-page':
        return station.showErrorPage({ title: noticeTexts.errorPageTitle, code: noticeTexts.errorPageCode, message: noticeTexts.errorPageMessage });
      case 'info-text':
        station.setInfoText(noticeTexts.infoText);
        return later(this.settings.noticeMs, () => station.setInfoText(null));
      case 'online':
        station.setOnline(false);
        return later(this.settings.noticeMs, () => station.setOnline(true));
      case 'setup-error':
        this.pendingSetupError = true;
        return;
      case 'station-error':
        this.pendingStationError = true;
        return;
      case 'screen-lock':
        station.setScreenLocked(true);
        return later(this.settings.noticeMs, () => station.setScreenLocked(false));
      case 'product-type': {
        const { productTypes, currentProductType, changingProductType } = station.state;
        if (changingProductType !== null) return;
        const next = productTypes[(productTypes.indexOf(currentProductType ?? '') + 1) % productTypes.length];
        return station.changeProductType(next);
      }
    }
  }
}

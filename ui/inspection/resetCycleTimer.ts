import { resetEligible } from './stationStatus';

/** How long a recording cycle must stand still before a reset is offered. */
export const RESET_DELAY_MS = 10000;

export interface CycleReport {
  state: string | null;
  message: string;
  handsFree: boolean;
  /** Changes identity with every batch of new images. */
  inference: unknown;
}

/** Offers the reset only when the station has shown one state without new images for the whole delay. */
export class ResetCycleTimer {
  private rememberedState: string | null = null;
  private rememberedInference: unknown = undefined;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly setVisible: (visible: boolean) => void) {}

  update({ state, message, handsFree, inference }: CycleReport): void {
    if (!resetEligible(state, message, handsFree)) {
      this.rememberedState = null;
      this.rememberedInference = inference;
      this.hide();
      return;
    }
    if (state === this.rememberedState && inference === this.rememberedInference) return;
    this.rememberedState = state;
    this.rememberedInference = inference;
    this.hide();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.setVisible(true);
    }, RESET_DELAY_MS);
  }

  /** After a press the offer returns only once the state or the images change and stand still again. */
  press(): void {
    this.hide();
  }

  dispose(): void {
    this.cancel();
  }

  private hide(): void {
    this.cancel();
    this.setVisible(false);
  }

  private cancel(): void {
    if (this.timer === null) return;
    clearTimeout(this.timer);
    this.timer = null;
  }
}

import { derived, get, writable, type Readable } from 'svelte/store';
import { trackUserInteraction } from '../state/interaction';
import {
  cancelUpdate,
  checkBackendUpdate,
  checkHostUpdate,
  hasUpdates,
  isUpdating,
  lastBackendUpdateCheckedAt,
  lastHostUpdateCheckedAt,
  performUpdate,
  updateError,
  updatePhase
} from './updateStore';
import { updateViewFor, type UpdateView } from './updateView';

/** The checking screen shows at least this long after each opening, however fast both checks answer. */
export const MIN_CHECKING_MS = 1000;
/** A run that ended without failure closes the dialog after this pause. */
export const CLOSE_AFTER_RUN_MS = 1500;

const pendingSince = (start: number | null, checkedAt: number | null) =>
  start !== null && (checkedAt === null || checkedAt < start);

/**
 * The update dialog's behaviour without its markup: the checks on every opening, the view to show,
 * the operator's actions and the timers, each cancelled when the dialog closes or is taken down.
 */
export class UpdateDialog {
  private readonly isOpen = writable(false);
  private readonly checkStart = writable<number | null>(null);
  private readonly minimumDelayOver = writable(false);
  private delayTimer: ReturnType<typeof setTimeout> | null = null;
  private closeTimer: ReturnType<typeof setTimeout> | null = null;
  /** Counts the openings, so that a run's end knows whether its dialog is still the one shown. */
  private opening = 0;
  private readonly signalInteraction = trackUserInteraction();

  readonly checking: Readable<boolean> = derived(
    [this.checkStart, lastBackendUpdateCheckedAt, lastHostUpdateCheckedAt, this.isOpen, this.minimumDelayOver],
    ([start, backendAt, hostAt, open, delayOver]) =>
      pendingSince(start, backendAt) || pendingSince(start, hostAt) || (open && !delayOver)
  );

  readonly view: Readable<UpdateView> = derived([updatePhase, this.checking, hasUpdates], ([phase, checking, updates]) =>
    updateViewFor(phase, checking, updates)
  );

  constructor(private readonly onClose: () => void) {}

  /** Follows the owner's open flag; only a change counts. */
  setOpen(open: boolean): void {
    if (open === get(this.isOpen)) return;
    this.isOpen.set(open);
    this.signalInteraction(open);
    this.clearCloseTimer();
    if (!open) return;
    this.opening += 1;
    this.checkStart.set(Date.now());
    this.minimumDelayOver.set(false);
    if (this.delayTimer !== null) clearTimeout(this.delayTimer);
    this.delayTimer = setTimeout(() => {
      this.delayTimer = null;
      this.minimumDelayOver.set(true);
    }, MIN_CHECKING_MS);
    void checkBackendUpdate();
    void checkHostUpdate();
  }

  /** Close button, Escape, backdrop and the views' close buttons: refused while a run is going. */
  requestClose(): void {
    if (get(isUpdating)) return;
    this.close();
  }

  async updateNow(): Promise<void> {
    const opening = this.opening;
    updateError.set(null);
    await performUpdate();
    if (get(updatePhase) === 'error' || get(isUpdating)) return;
    // A run cancelled by closing the dialog must not close it again, nor a later opening.
    if (!get(this.isOpen) || opening !== this.opening) return;
    this.clearCloseTimer();
    this.closeTimer = setTimeout(() => {
      this.closeTimer = null;
      this.close();
    }, CLOSE_AFTER_RUN_MS);
  }

  /** Stops the run's waiting and closes at once, also while the run is still marked as going. */
  cancel(): void {
    cancelUpdate();
    this.close();
  }

  destroy(): void {
    if (this.delayTimer !== null) clearTimeout(this.delayTimer);
    this.delayTimer = null;
    this.clearCloseTimer();
  }

  private close(): void {
    this.clearCloseTimer();
    updatePhase.set('idle');
    this.onClose();
  }

  private clearCloseTimer(): void {
    if (this.closeTimer !== null) clearTimeout(this.closeTimer);
    this.closeTimer = null;
  }
}

import { derived, get, writable, type Writable } from 'svelte/store';
import { backendRestartCount } from '../../boot/storeFactory';
import { startRequest, type PendingRequest } from '../../link/request';
import { trackUserInteraction } from '../../state/interaction';
import { notSentText, refusalText } from '../../state/operatorErrors';
import { fillPlaceholders, uiTexts, type UiTextKey } from '../../state/uiTexts';

/** The application restart gives up waiting for the backend after five minutes; the dialog is usable again. */
export const APP_RESTART_GUARD_MS = 300000;
/**
 * A computer restart or shutdown that the station accepted takes the backend away well within three
 * minutes; a backend still there after that did not do it, and the dialog is usable again with a note.
 */
export const PC_ACTION_GUARD_MS = 180000;

export type RestartCommand = 'restart_application' | 'restart_pc' | 'shutdown_pc';

interface Action {
  readonly type: RestartCommand;
  readonly flag: Writable<boolean>;
  readonly guardMs: number;
  /** The note shown when the guard runs out; none for the application restart, which just becomes usable. */
  readonly guardNote: UiTextKey | null;
}

/** One press on its way: the request that a refusal settles, and the guard once the frame is sent. */
interface Attempt {
  readonly action: Action;
  readonly countAtRequest: number;
  readonly pending: PendingRequest;
  guard: ReturnType<typeof setTimeout> | null;
}

const text = (key: UiTextKey): string => get(uiTexts)[key];

/**
 * The restart options dialog's behaviour without its markup. A press sends its command without time-out
 * and keeps the dialog busy until one of: the backend is seen to have restarted (its restart count rises;
 * the dialog then closes), the station refuses the command (an "error" naming it; its text is shown),
 * or the guard runs out (the computer actions then show a note that nothing happened). Only one action
 * runs at a time. The shutdown asks for a confirmation first, since nothing at the terminal undoes it.
 */
export class RestartOptions {
  readonly restartingApp = writable(false);
  readonly restartingPc = writable(false);
  readonly shuttingDown = writable(false);
  readonly busy = derived(
    [this.restartingApp, this.restartingPc, this.shuttingDown],
    ([app, pc, down]) => app || pc || down
  );
  /** The station's refusal, or the note of an action that did not happen; until the next press or closing. */
  readonly notice = writable<string | null>(null);
  /** "Ausschalten" was pressed once and waits for its confirmation. */
  readonly confirmingShutdown = writable(false);

  private readonly actions = {
    app: { type: 'restart_application', flag: this.restartingApp, guardMs: APP_RESTART_GUARD_MS, guardNote: null },
    pc: { type: 'restart_pc', flag: this.restartingPc, guardMs: PC_ACTION_GUARD_MS, guardNote: 'RestartPcNotDone' },
    shutdown: { type: 'shutdown_pc', flag: this.shuttingDown, guardMs: PC_ACTION_GUARD_MS, guardNote: 'ShutdownNotDone' }
  } as const satisfies Record<string, Action>;

  private attempt: Attempt | null = null;
  private readonly signalInteraction = trackUserInteraction();
  private readonly stopWatching: () => void;

  constructor(private readonly onClose: () => void) {
    this.stopWatching = backendRestartCount.subscribe(() => this.closeWhenBackendRestarted());
  }

  /** Follows the dialog's open state; a closed dialog forgets its note and an unconfirmed shutdown. */
  setOpen(open: boolean): void {
    this.signalInteraction(open);
    if (open) return;
    this.notice.set(null);
    this.confirmingShutdown.set(false);
  }

  restartApplication(): Promise<void> {
    return this.run(this.actions.app);
  }

  restartPc(): Promise<void> {
    return this.run(this.actions.pc);
  }

  /** The shutdown's first press: it only asks. */
  askShutdown(): void {
    if (get(this.busy)) return;
    this.notice.set(null);
    this.confirmingShutdown.set(true);
  }

  cancelShutdown(): void {
    this.confirmingShutdown.set(false);
  }

  /** The confirmed shutdown. */
  shutDown(): Promise<void> {
    return this.run(this.actions.shutdown);
  }

  destroy(): void {
    this.end();
    this.stopWatching();
  }

  private async run(action: Action): Promise<void> {
    if (get(this.busy)) return;
    this.notice.set(null);
    this.confirmingShutdown.set(false);
    const attempt: Attempt = {
      action,
      countAtRequest: get(backendRestartCount),
      pending: startRequest(action.type),
      guard: null
    };
    this.attempt = attempt;
    action.flag.set(true);
    void attempt.pending.outcome.then((outcome) => {
      if (outcome.kind !== 'error' || this.attempt !== attempt) return;
      console.warn(`${action.type} refused by the station: ${outcome.error}`);
      this.end(fillPlaceholders(text('StationRefused'), { error: refusalText(outcome.error) }));
    });
    try {
      await attempt.pending.sent;
    } catch (error) {
      console.error(`Failed to ${action.type}:`, error);
      if (this.attempt === attempt) this.end(notSentText(error, 'RestartCommandNotSent'));
      return;
    }
    if (this.attempt !== attempt) return;
    attempt.guard = setTimeout(() => {
      attempt.guard = null;
      if (action.guardNote !== null) console.warn(`${action.type} accepted, but the station is still running`);
      this.end(action.guardNote === null ? null : text(action.guardNote));
    }, action.guardMs);
    this.closeWhenBackendRestarted();
  }

  /** Leaves the busy state of the running action, if any, and shows `note`. */
  private end(note: string | null = null): void {
    const attempt = this.attempt;
    this.attempt = null;
    if (attempt) {
      attempt.pending.cancel();
      if (attempt.guard !== null) clearTimeout(attempt.guard);
      attempt.action.flag.set(false);
    }
    this.notice.set(note);
  }

  private closeWhenBackendRestarted(): void {
    const attempt = this.attempt;
    if (!attempt || attempt.guard === null) return;
    if (get(backendRestartCount) <= attempt.countAtRequest) return;
    this.end();
    this.onClose();
  }
}

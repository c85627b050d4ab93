import { NotConnectedError } from '../link/sendFailure';
import type { UiTextKey, UiTexts } from '../state/uiTexts';

/** The ways an update run fails on the terminal's side: the English for the log and the operator's text. */
const FAILURES = {
  backendFailed: { log: 'Backend update failed', text: 'UpdateModalBackendFailed' },
  reconnectTimedOut: { log: 'Timed out waiting for backend to reconnect after update', text: 'UpdateModalBackendNotBack' },
  notApplied: { log: 'Backend reconnected but the update was not applied', text: 'UpdateModalBackendNotUpdated' },
  startFailed: { log: 'Failed to start backend update', text: 'UpdateModalBackendNotStarted' },
  stalled: { log: 'Download stalled — no progress received', text: 'UpdateModalDownloadStalled' },
  noPendingHostUpdate: { log: 'No pending Host update', text: 'UpdateModalNoPendingUpdate' },
  cancelled: { log: 'cancelled', text: 'UpdateModalCancelled' }
} as const satisfies Record<string, { log: string; text: UiTextKey }>;

export type UpdateFailureKind = keyof typeof FAILURES;

/**
 * A failed update run. Its message is the English the log shows; the operator reads the backend's own
 * words where it gave some (`stationText`), else the dictionary's text for the kind.
 */
export class UpdateFailure extends Error {
  constructor(
    readonly kind: UpdateFailureKind,
    readonly stationText: string | null = null
  ) {
    super(stationText ?? FAILURES[kind].log);
    this.name = 'UpdateFailure';
  }
}

/**
 * The operator's text for what ended a run: the run's own failures and a lost connection from the
 * dictionary, the host's failure text (a plain text, in German) as it is, anything else as unknown.
 */
export function failureText(failure: unknown, texts: UiTexts): string {
  if (failure instanceof UpdateFailure) return failure.stationText ?? texts[FAILURES[failure.kind].text];
  if (failure instanceof NotConnectedError) return texts.NotConnectedWarning;
  if (typeof failure === 'string' && failure !== '') return failure;
  return texts.UnknownError;
}

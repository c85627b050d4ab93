/** The texts an update run leaves in `updateError`, besides the backend's and the host's own messages. */
export const UpdateFailure = {
  backendFailed: 'Backend update failed',
  reconnectTimedOut: 'Timed out waiting for backend to reconnect after update',
  notApplied: 'Backend reconnected but the update was not applied',
  startFailed: 'Failed to start backend update',
  stalled: 'Download stalled — no progress received',
  noPendingHostUpdate: 'No pending Host update',
  cancelled: 'cancelled',
  generic: 'Update failed'
} as const;

/** The message of a failure: an error's message or a plain text (the host rejects with texts). */
export function failureMessage(failure: unknown): string {
  if (failure instanceof Error) return failure.message || UpdateFailure.generic;
  if (typeof failure === 'string' && failure !== '') return failure;
  return UpdateFailure.generic;
}

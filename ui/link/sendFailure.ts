/** A send refused because there is no open connection; the log shows it as the plain error it always was. */
export class NotConnectedError extends Error {
  constructor() {
    super('WebSocket not connected');
  }
}

/** What `onError` hands on when the backend's error answer carries no text. */
export const UNKNOWN_ERROR = 'Unknown error';

/** A line of a received message waits at most this long for the next message before they are written together. */
export const RECEIVE_LOG_GATHER_MS = 250;
/** The most lines written in one console call: a flood is written in pieces, never held back. */
export const RECEIVE_LOG_MAX_LINES = 100;

/**
 * The log lines of received messages, written to the console several at a time. Each console call costs
 * the web view a message to the host: written one by one, a backend's burst of thousands of frames keeps
 * the page busy writing its log instead of showing the next part. Every line keeps the time stamp its
 * message arrived with. Its owner flushes it on its own log lines and once a keep-alive pass, so no line
 * waits longer than about a second, and no timer of its own is needed.
 */
export class ReceiveLog {
  private lines: string[] = [];
  private since = 0;

  add(line: string, now: number): void {
    if (this.lines.length === 0) this.since = now;
    this.lines.push(line);
    if (this.lines.length >= RECEIVE_LOG_MAX_LINES || now - this.since >= RECEIVE_LOG_GATHER_MS) this.flush();
  }

  /** Writes what is waiting in one console call, a line per message. */
  flush(): void {
    if (this.lines.length === 0) return;
    const text = this.lines.join('\n');
    this.lines = [];
    console.log(text);
  }
}

// Every bound the reliability suite holds its figures to, in one place. A figure out of bounds fails the run.
import { LOG_PAYLOAD_CHARS } from '../../ui/link/logPayload.ts';

export const bounds = {
  restarts: {
    /** From the backend listening again to the UI asking it for its configuration. */
    reconnectMs: 10_000,
    /** Connections to the backend after each return, and open sockets in the page. */
    connections: 1,
    /** Growth from the first cycles to the last (medians of three readings each): live timers and listeners. */
    timerGrowth: 3,
    listenerGrowth: 10,
    domNodeGrowth: 50,
    /** The web process's memory is a saw-tooth: growth of the median of the last three readings over the first three. */
    webMemoryGrowthMb: 60
  },
  hostileFrames: {
    /** After the hostile stream: a defective part drawn right (picture, outline, red frame), and a press answered. */
    partDrawnMs: 2000,
    pressAnsweredMs: 2000,
    uncaughtErrors: 0,
    /** A logged payload is cut to LOG_PAYLOAD_CHARS; the rest of a line (time stamp, tag, type, size) is short. */
    logLineChars: LOG_PAYLOAD_CHARS + 1024
  },
  floods: {
    messagesPerSecond: 1000,
    /** A press counts as lost when nothing is drawn within this time. */
    pressLostAfterMs: 5000,
    lostPresses: 0
  },
  webProcessFaults: {
    /** The UI back with the current part, or the host's own message, within this time of the fault. */
    outcomeMs: 40_000,
    frozen: 0
  },
  lateAnswers: {
    /** A request's time-out may fire this much after its nominal time. */
    timeoutSlackMs: 1500,
    doubleEffects: 0,
    hangs: 0
  },
  soak: {
    /** The web process's anonymous memory per hour, fitted through ten-minute medians after the warm-up. */
    webAnonymousDriftMbPerHour: 5
  },
  secrets: {
    /** Log lines of the host, the simulator and the page that hold the unlock password. */
    passwordLines: 0
  }
} as const;

/** The simulator's programmatic API, for tests and tools. */
export { Simulator, type ReceivedMessage } from './simulator.ts';
export type { Answer } from './answers.ts';
export type { PartChoice } from './feed.ts';
export type { ChosenImage } from './parts.ts';
export { runCommand } from './control.ts';
export { PortInUseError } from './loopback.ts';
export { DEFAULT_PASSWORD, defaultSettings, eventNames, type EventName, type SimulatorSettings } from './settings.ts';
export { decodeFrame, encodeFrame } from './frames.ts';

/** The simulator's programmatic API, for tests and tools. */
export { Simulator, type ReceivedMessage } from './simulator.ts';
export { PortInUseError } from './loopback.ts';
export { DEFAULT_PASSWORD, defaultSettings, eventNames, type EventName, type SimulatorSettings } from './settings.ts';
export { decodeFrame, encodeFrame } from './frames.ts';

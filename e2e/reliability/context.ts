// What every scenario gets: the engine under test, the simulator both engines share, the report, the
// form of the run and a seeded generator; and the checks several scenarios make of the page.
import type { Simulator } from '../../sim/src/index.ts';
import { Random } from '../../sim/src/random.ts';
import { waitFor, type Station } from '../host/harness.ts';
import type { Engine } from './engines.ts';
import type { Report } from './report.ts';

export type Form = 'short' | 'full';

export type Context = {
  station: Station;
  sim: Simulator;
  report: Report;
  form: Form;
  random: Random;
  /** The unlock password of the simulated station; no log may hold it. */
  password: string;
};

/** The context of a scenario that runs in an engine the suite started for it. */
export type EngineContext = Context & { engine: Engine };

export const newRandom = (seed: number): Random => new Random(seed);

/** Function body: whether the status bar's info text holds `text` (a boolean: WebDriver cannot carry every text a hostile backend sends). */
const statusShows = (text: string) => `return (document.querySelector('.status-bar .middle')?.textContent ?? '').includes(${JSON.stringify(text)});`;

/**
 * Sends an info text and waits until the status bar shows it: the page has handled every frame sent
 * before it and draws again. Resolves with the time that took.
 */
export async function roundTrip(context: EngineContext, text: string, timeoutMs = 10_000): Promise<number> {
  const sentAt = performance.now();
  context.sim.station.setInfoText(text);
  await waitFor(`the status bar to show "${text}"`, timeoutMs, () => context.engine.evaluate<boolean>(statusShows(text)), 20);
  return performance.now() - sentAt;
}

/** The number of clients the simulator has accepted so far (its log counts them). */
export function clientsAccepted(context: Context): number {
  return context.station.simLog.filter((line) => / client #\d+ connected$/.test(line)).length;
}

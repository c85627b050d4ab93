// A station of its own for each real-host test that reads the page's layout: the WebDriver test build of
// terminal-app at the main page on a screen of the size asked for, against the simulator.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { until, type WebDriver } from 'selenium-webdriver';
import type { SimulatorSettings } from '../../sim/src/index.ts';
import { automationBinary, repoRoot, requireBinary, startStation, type Station } from './harness.ts';

export const shots = join(repoRoot, 'out/host-shots');

export type Box = { x: number; y: number; width: number; height: number };

/** One station at a time on `driverPort`: `open` starts it, `close` ends it (and is safe to call again). */
export class DrivenStation {
  private station: Station | null = null;
  private driver: WebDriver | null = null;

  constructor(private readonly driverPort: number) {}

  async open(screen: `${number}x${number}`, simulator: Partial<SimulatorSettings>): Promise<{ station: Station; driver: WebDriver }> {
    await requireBinary(automationBinary);
    mkdirSync(shots, { recursive: true });
    const station = (this.station = await startStation({ screen, simulator }));
    const { session: driver } = await station.startDriven(this.driverPort);
    this.driver = driver;
    await driver.wait(until.urlIs('terminal://localhost/home'), 30_000);
    return { station, driver };
  }

  async close(): Promise<void> {
    await this.driver?.quit().catch(() => {});
    await this.station?.stop();
    this.driver = null;
    this.station = null;
  }
}

/** The boxes of every element that `selector` finds in the page. */
export const boxes = (session: WebDriver, selector: string): Promise<Box[]> =>
  session.executeScript<Box[]>(
    `return [...document.querySelectorAll(arguments[0])].map((e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; });`,
    selector
  );

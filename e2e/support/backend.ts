import { Simulator, type SimulatorSettings } from '../../sim/src/index.ts';
import { BACKEND_PORT } from './ports.ts';

/**
 * The simulated station of one test, on the UI's fixed backend port; started only when a test asks.
 * The test drives it through `sim`: `answer` scripts refusals, silences and delays per request type,
 * `sendPart` publishes chosen parts, `station` sets states, popups and error pages, and `drop`,
 * `restore` and `restart` take the backend away and bring it back (see sim/README.md).
 */
export class Backend {
  /** The simulator's log lines of this test, across restarts. */
  readonly log: string[] = [];
  private current: Simulator | null = null;

  /** Starts a station with autoplay off and a free image port, unless the overrides say otherwise. */
  async start(overrides: Partial<SimulatorSettings> = {}): Promise<Simulator> {
    if (this.current) throw new Error('the simulator is already running; stop it first');
    this.current = await Simulator.start({
      port: BACKEND_PORT,
      imagePort: 0,
      autoplay: false,
      log: (line) => this.log.push(line),
      ...overrides
    });
    return this.current;
  }

  get sim(): Simulator {
    if (!this.current) throw new Error('the simulator is not running: call backend.start() first');
    return this.current;
  }

  /** Stops the station process for good (a later `start` is a new process with a new start stamp). */
  async stop(): Promise<void> {
    const running = this.current;
    this.current = null;
    await running?.stop();
  }
}

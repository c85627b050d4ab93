import { chmod, mkdtemp, readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { By, until, type Locator, type WebDriver } from 'selenium-webdriver';
import type { Simulator } from '../../sim/src/index.ts';
import { startStation, waitFor, type GroupProcess, type Station } from './harness.ts';
import { commandLine } from './proc.ts';

/** Process ids in the process group `group` (a restarted host leaves its parent but keeps the group). */
async function groupMembers(group: number): Promise<number[]> {
  const members: number[] = [];
  for (const name of await readdir('/proc')) {
    const pid = Number(name);
    if (!Number.isInteger(pid)) continue;
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => '');
    // After the parenthesised command name: state, parent, process group.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) === group) members.push(pid);
  }
  return members;
}

/** Clicks the element once it is there, shown, enabled and no longer moving under a transition. */
async function clickWhenReady(session: WebDriver, locator: Locator): Promise<void> {
  await session.wait(async () => {
    const [element] = await session.findElements(locator);
    if (!element || !(await element.isDisplayed()) || !(await element.isEnabled())) return false;
    return element.click().then(
      () => true,
      (error: Error) => {
        if (error.name === 'ElementNotInteractableError' || error.name === 'ElementClickInterceptedError') return false;
        throw error;
      }
    );
  }, 20_000, `waiting to click ${locator}`);
}

/**
 * A station whose terminal runs from an image file that it may replace: WebKitWebDriver under Xvfb and
 * openbox starts the image with `APPIMAGE` naming it, so a restart after an update comes from the same
 * file; the station simulator is its backend. One driver per session (the driver serves one session, and
 * a killed host leaves it taken).
 */
export class UpdateStation {
  session: WebDriver | null = null;
  /** The process group of the station's terminals: a WebDriver server, or a host started directly. */
  private group: GroupProcess | null = null;

  private constructor(
    readonly directory: string,
    readonly image: string,
    private readonly station: Station,
    private readonly driverPort: number
  ) {}

  static async start(driverPort: number): Promise<UpdateStation> {
    const directory = await mkdtemp(`${tmpdir()}/quorin-station-`);
    const station = await startStation();
    return new UpdateStation(directory, `${directory}/terminal-app.AppImage`, station, driverPort);
  }

  get sim(): Simulator {
    return this.station.sim;
  }

  /** What the driver and every host it started (also after a restart) wrote. */
  get output(): string {
    return this.group?.output ?? '';
  }

  /** Host processes running from the station's image file. */
  async hosts(): Promise<number[]> {
    if (!this.group) return [];
    return (await groupMembers(this.group.pid)).filter((pid) => commandLine(pid).startsWith(this.image));
  }

  /** Ends every host of the station at once, as a power cut would, and its driver. */
  async kill(): Promise<void> {
    // Again until none is left: a host that was restarting when it died may have started its successor.
    await waitFor('the station hosts to end', 10_000, async () => {
      const hosts = await this.hosts();
      for (const pid of hosts) process.kill(pid, 'SIGKILL');
      return hosts.length === 0;
    });
    this.session = null;
    await this.group?.stop();
    this.group = null;
  }

  /** Puts `bytes` in place as the station's image, with no terminal running. */
  async install(bytes: Buffer): Promise<void> {
    await this.session?.quit().catch(() => {});
    await this.kill();
    // Beside and renamed, as the image may still be mapped by a host that is just going away.
    await writeFile(`${this.image}.new`, bytes);
    await chmod(`${this.image}.new`, 0o755);
    await rename(`${this.image}.new`, this.image);
  }

  /** The whole screen as the operator sees it (the page's own screenshot waits on running animations). */
  screenshot(path: string): Promise<void> {
    return this.station.screenshot(path);
  }

  /** Files in the station's directory besides the image. */
  async leftovers(): Promise<string[]> {
    return (await readdir(this.directory)).filter((name) => `${this.directory}/${name}` !== this.image);
  }

  /** Starts the image through a fresh WebDriver session and waits for the main page. */
  async open(): Promise<WebDriver> {
    await this.kill();
    const { driver, session } = await this.station.startDriven(this.driverPort, { binary: this.image, env: { APPIMAGE: this.image } });
    this.group = driver;
    this.session = session;
    await this.session.wait(until.urlIs('terminal://localhost/home'), 30_000);
    return this.session;
  }

  /** Starts the image as the station's service would, without WebDriver. */
  async launch(): Promise<void> {
    await this.kill();
    this.group = await this.station.startHost({ binary: this.image, env: { APPIMAGE: this.image } });
  }

  /** Opens the update dialog from the sidebar and starts the update it offers; resolves once pressed. */
  static async updateFromTheDialog(session: WebDriver): Promise<void> {
    await clickWhenReady(session, By.css('button[aria-label="Toggle sidebar"]'));
    await clickWhenReady(session, By.xpath("//aside//button[starts-with(normalize-space(.), 'Neues Update installieren')]"));
    await clickWhenReady(session, By.xpath("//button[normalize-space(.)='JETZT UPDATEN']"));
  }

  /** Presses the update dialog's cancel button. */
  static async cancelFromTheDialog(session: WebDriver): Promise<void> {
    await clickWhenReady(session, By.xpath("//*[@role='dialog']//button[normalize-space(.)='ABBRECHEN']"));
  }

  async stop(): Promise<void> {
    await this.session?.quit().catch(() => {});
    await this.kill();
    await this.station.stop();
    await rm(this.directory, { recursive: true, force: true });
  }
}

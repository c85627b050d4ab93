// The terminal updating itself: the WebDriver test build of terminal-app with the local update
// endpoint, driven through the UI's update dialog, against the station simulator and a local HTTPS
// server that only the test build trusts.
import assert from 'node:assert/strict';
import { copyFile, mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { after, before, beforeEach, describe, test } from 'node:test';
import { By, until, type WebDriver } from 'selenium-webdriver';
import type { Simulator } from '../../sim/src/index.ts';
import { repoRoot, requireBinary, waitFor } from './harness.ts';
import { UpdateServer, nextImage, nextVersion, testImage } from './updateServer.ts';
import { UpdateStation } from './updateStation.ts';

const shots = `${repoRoot}e2e/test-results`;

describe('terminal-app updating itself', { concurrency: false }, () => {
  let oldBytes: Buffer;
  let newBytes: Buffer;
  let server: UpdateServer;
  let sim: Simulator;
  let station: UpdateStation;

  before(async () => {
    await Promise.all([requireBinary(testImage), requireBinary(nextImage)]);
    [oldBytes, newBytes] = await Promise.all([readFile(testImage), readFile(nextImage)]);
    const scratch = await mkdtemp(`${tmpdir()}/quorin-package-`);
    await copyFile(nextImage, `${scratch}/terminal-app`);
    server = await UpdateServer.start(`${scratch}/terminal-app`, nextVersion);
    await rm(scratch, { recursive: true });
    await mkdir(shots, { recursive: true });
    station = await UpdateStation.start(4445);
    sim = station.sim;
  });

  beforeEach(async () => {
    await station.install(oldBytes);
    server.mode = { kind: 'whole' };
    server.offer = { kind: 'signed' };
  });

  /** The failure text that the update dialog shows. */
  async function dialogError(session: WebDriver, within: number): Promise<string> {
    return (await session.wait(until.elementLocated(By.css('[role="dialog"] .error')), within)).getText();
  }

  /** The station as it was: the old image byte for byte, nothing beside it, the old terminal on its page. */
  async function expectOldStation(session: WebDriver): Promise<void> {
    assert.ok((await readFile(station.image)).equals(oldBytes), 'the old image is byte for byte as it was');
    assert.deepEqual(await station.leftovers(), []);
    assert.equal(await session.getCurrentUrl(), 'terminal://localhost/home', 'the old terminal still runs');
  }

  after(async () => {
    await station?.stop();
    await server?.stop();
  });

  test('a tampered package is refused and the old image keeps running', async () => {
    server.mode = { kind: 'tampered' };
    const session = await station.open();
    await UpdateStation.updateFromTheDialog(session);
    assert.equal(await dialogError(session, 30_000), 'Das Update-Paket ist nicht gültig signiert und wurde verworfen.');
    await station.screenshot(`${shots}/update-tampered.png`);
    assert.match(station.output, /update not installed: the package signature does not match the package/);
    await expectOldStation(session);
  });

  test('a package signed without a version is refused and the old image keeps running', async () => {
    server.offer = { kind: 'unversioned' };
    const session = await station.open();
    await UpdateStation.updateFromTheDialog(session);
    assert.equal(
      await dialogError(session, 30_000),
      'Das Update-Paket ist nicht für die angebotene Version signiert und wurde verworfen.'
    );
    assert.match(station.output, /update not installed: the package signature names no version/);
    await expectOldStation(session);
  });

  test('a signed image for the other machine is refused before it replaces the old one', async () => {
    server.offer = { kind: 'foreign' };
    const session = await station.open();
    await UpdateStation.updateFromTheDialog(session);
    assert.equal(
      await dialogError(session, 30_000),
      'Das Update-Paket ist für einen anderen Gerätetyp gebaut und wurde nicht installiert.'
    );
    await station.screenshot(`${shots}/update-foreign-image.png`);
    assert.match(station.output, /update not installed: the package is an executable for 64-bit little-endian/);
    await expectOldStation(session);
  });

  test('a manifest whose signature has expired is refused: nothing is downloaded', async () => {
    const session = await station.open();
    await waitFor('the start-up check to find the update', 30_000, () =>
      station.output.includes('checkHostUpdate(): result — available=true')
    );
    server.offer = { kind: 'expired' };
    const packagesBefore = server.packageRequests;
    await UpdateStation.updateFromTheDialog(session);
    assert.equal(
      await dialogError(session, 30_000),
      'Der Update-Server ist nicht aktuell: Seine Update-Informationen sind abgelaufen.'
    );
    await station.screenshot(`${shots}/update-manifest-expired.png`);
    assert.match(station.output, /updater: the manifest signature expired at \S+Z \(this station's clock says/);
    assert.equal(server.packageRequests, packagesBefore, 'no package was fetched');
    await expectOldStation(session);
  });

  test('a package server that trickles ends the update with an error by the deadline', async () => {
    // 4 KiB: a deadline of 31 s. A byte every 5 s keeps every stall guard and socket time-out quiet.
    server.offer = { kind: 'small' };
    server.mode = { kind: 'trickle', everyMs: 5000 };
    const session = await station.open();
    await UpdateStation.updateFromTheDialog(session);
    assert.equal(await dialogError(session, 60_000), 'Der Download des Updates war zu langsam und wurde abgebrochen.');
    await station.screenshot(`${shots}/update-too-slow.png`);
    assert.match(station.output, /update not installed: the download did not finish within 31 s/);
    assert.ok(server.packageBytesSent < 4096, 'ended before the package was all sent');
    await expectOldStation(session);
  });

  test('cancelling the download in the dialog stops it in the host, and nothing is installed', async () => {
    server.mode = { kind: 'held', after: newBytes.length >> 1 };
    const session = await station.open();
    await UpdateStation.updateFromTheDialog(session);
    await waitFor('half the package to be sent', 30_000, () => server.packageBytesSent >= newBytes.length >> 1);
    await UpdateStation.cancelFromTheDialog(session);
    await waitFor('the host to stop the download', 10_000, () =>
      /update not installed: the download was cancelled/.test(station.output)
    );
    server.release();
    await waitFor('the download file to be removed', 10_000, async () => (await station.leftovers()).length === 0);
    await expectOldStation(session);
    assert.equal((await station.hosts()).length, 1, 'the old terminal runs on, not restarted');
  });

  test('a manifest nested 100,000 deep is refused and the host answers the next check', async () => {
    server.offer = { kind: 'deep', depth: 100_000 };
    const session = await station.open();
    await waitFor('the start-up check to be refused', 30_000, () =>
      /updater: the update manifest is nested deeper than 32 levels/.test(station.output)
    );
    server.offer = { kind: 'signed' };
    const offered = await session.executeAsyncScript<string>(`
      const done = arguments[arguments.length - 1];
      window.hostBridge.invoke('plugin:updater|check', {}).then((handle) => done(handle.version), (error) => done('failed: ' + error));`);
    assert.equal(offered, nextVersion);
    assert.equal(await session.getCurrentUrl(), 'terminal://localhost/home');
  });

  test('the host killed during the download leaves the old image, and the next start clears the rest', async () => {
    server.mode = { kind: 'held', after: newBytes.length >> 1 };
    await UpdateStation.updateFromTheDialog(await station.open());
    await waitFor('half the package to be sent', 30_000, () => server.packageBytesSent >= newBytes.length >> 1);
    await waitFor('the download file beside the image', 10_000, async () => (await station.leftovers()).length === 1);
    await station.kill();
    assert.ok((await readFile(station.image)).equals(oldBytes));
    server.mode = { kind: 'whole' };
    await station.open();
    await waitFor('the unfinished download to be removed', 10_000, async () => (await station.leftovers()).length === 0);
  });

  test('the host killed right after the download leaves a whole image, old or new', async () => {
    server.mode = { kind: 'held', after: newBytes.length - 1 };
    await UpdateStation.updateFromTheDialog(await station.open());
    await waitFor('all but the last byte to be sent', 30_000, () => server.packageBytesSent >= newBytes.length - 1);
    server.release();
    await waitFor('the last byte to be sent', 10_000, () => server.packageBytesSent === newBytes.length);
    await station.kill();
    const left = await readFile(station.image);
    assert.ok(left.equals(oldBytes) || left.equals(newBytes), 'the image is the old or the new one, never a mix');
    const configsBefore = sim.messages('config').length;
    await station.launch();
    await waitFor('the image to start and ask the backend for its configuration', 30_000, () =>
      sim.messages('config').length > configsBefore
    );
    assert.deepEqual(await station.leftovers(), [], 'an unfinished install is cleared at start');
  });

  test('a full update: check, download with progress, install, restart into the new version', async () => {
    server.mode = { kind: 'held', after: newBytes.length >> 1 };
    const session = await station.open();
    await UpdateStation.updateFromTheDialog(session);
    await waitFor('half the package to be sent', 30_000, () => server.packageBytesSent >= newBytes.length >> 1);
    const shown = await session.wait(until.elementLocated(By.css('[role="dialog"] .download .note')), 10_000);
    await session.wait(async () => /\d/.test(await shown.getText()), 10_000);
    await station.screenshot(`${shots}/update-downloading.png`);
    const configsBefore = sim.messages('config').length;
    server.release();
    await waitFor('the new version to start', 60_000, () =>
      station.output.includes(`[host-updater] check(): current app version = ${nextVersion}`)
    ).catch((error) => {
      throw new Error(`${error.message}; the station wrote:\n${station.output.slice(-3000)}`);
    });
    assert.ok((await readFile(station.image)).equals(newBytes), 'the image is the new build');
    assert.deepEqual(await station.leftovers(), []);
    await waitFor('the new terminal to ask the backend for its configuration', 30_000, () =>
      sim.messages('config').length > configsBefore
    );
    assert.equal((await station.hosts()).length, 1, 'exactly one host runs, from the station image');
  });
});

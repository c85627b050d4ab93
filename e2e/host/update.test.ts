// The terminal updating itself: the WebDriver test build of terminal-app with the local update
// endpoint, driven through the UI's update dialog, against the station simulator and a local HTTPS
// server that only the test build trusts.
import assert from 'node:assert/strict';
import { copyFile, mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { after, before, beforeEach, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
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
  });

  after(async () => {
    await station?.stop();
    await server?.stop();
  });

  test('a tampered package is refused and the old image keeps running', async () => {
    server.mode = { kind: 'tampered' };
    const session = await station.open();
    await UpdateStation.updateFromTheDialog(session);
    const error = await session.wait(until.elementLocated(By.css('[role="dialog"] .error')), 30_000);
    assert.match(await error.getText(), /signature does not match the package/);
    await station.screenshot(`${shots}/update-tampered.png`);
    assert.ok((await readFile(station.image)).equals(oldBytes), 'the old image is byte for byte as it was');
    assert.deepEqual(await station.leftovers(), []);
    assert.equal(await session.getCurrentUrl(), 'terminal://localhost/home', 'the old terminal still runs');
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

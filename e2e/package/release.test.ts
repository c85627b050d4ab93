// A release made by `make release` (scripts/test-package makes it with the test key for
// https://localhost:8443; QUORIN_TEST_RELEASE names its directory), published on the local HTTPS endpoint
// that the update test build fetches from: its manifest and signatures are what the build promises, and a
// station running the older test build updates from it through the update dialog.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { repoRoot, requireBinary, waitFor } from '../host/harness.ts';
import { ReleaseSite, testImage, updatePki } from '../host/updateServer.ts';
import { UpdateStation } from '../host/updateStation.ts';

const exec = promisify(execFile);
const version = '43.8.0';
const baseUrl = 'https://localhost:8443/edge-frontend';

type Manifest = {
  version: string;
  notes: string;
  published: string;
  packages: Record<string, { url: string; size: number; signature: string }>;
};

describe('a published release', { concurrency: false }, () => {
  const release = process.env.QUORIN_TEST_RELEASE ?? '';
  const published = `${release}/site/edge-frontend`;
  let manifest: Manifest;
  let site: ReleaseSite;
  let station: UpdateStation;

  before(async () => {
    if (!release) throw new Error('QUORIN_TEST_RELEASE is not set: run scripts/test-package');
    await requireBinary(testImage);
    manifest = JSON.parse(await readFile(`${published}/latest.json`, 'utf8')) as Manifest;
    site = await ReleaseSite.serve(`${release}/site`);
    station = await UpdateStation.start(4446);
  });

  after(async () => {
    await station?.stop();
    await site?.stop();
  });

  test('the manifest names each image with its exact size, its URL and its signature of the version', async () => {
    assert.equal(manifest.version, version);
    assert.ok(!Number.isNaN(Date.parse(manifest.published)), `published is a time: ${manifest.published}`);
    assert.deepEqual(Object.keys(manifest.packages).sort(), ['aarch64', 'x86_64']);
    for (const [machine, entry] of Object.entries(manifest.packages)) {
      const name = `terminal-app-${version}-${machine}`;
      assert.equal(entry.url, `${baseUrl}/${name}`);
      assert.equal(entry.size, (await stat(`${published}/${name}`)).size);
      const signature = Buffer.from(entry.signature, 'base64').toString();
      assert.equal(signature, await readFile(`${published}/${name}.minisig`, 'utf8'));
      assert.match(signature, new RegExp(`^trusted comment: version:${version.replaceAll('.', '\\.')}$`, 'm'));
      await exec('minisign', ['-V', '-H', '-q', '-p', `${updatePki}/update.pub`, '-m', `${published}/${name}`]);
    }
  });

  /** The release and expiry times of a manifest signature, after checking it with the release key. */
  async function manifestSignature(manifest: string): Promise<{ released: number; expires: number }> {
    await exec('minisign', ['-V', '-H', '-q', '-p', `${updatePki}/update.pub`, '-m', manifest]);
    const signature = await readFile(`${manifest}.minisig`, 'utf8');
    const time = '\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z';
    const comment = new RegExp(`^trusted comment: released:(${time}) expires:(${time})$`, 'm').exec(signature);
    assert.ok(comment, `the trusted comment names the release and expiry times in UTC:\n${signature}`);
    return { released: Date.parse(comment[1]), expires: Date.parse(comment[2]) };
  }

  test('the manifest is signed by the release key, prehashed, and expires 30 days after the release', async () => {
    const { released, expires } = await manifestSignature(`${published}/latest.json`);
    assert.equal(expires - released, 30 * 86_400_000);
    assert.ok(Math.abs(Date.now() - released) < 86_400_000, `released at ${new Date(released).toISOString()}`);
  });

  test('re-signing the published manifest moves its expiry and keeps its bytes', async () => {
    const scratch = await mkdtemp(`${tmpdir()}/quorin-resign-`);
    try {
      await copyFile(`${published}/latest.json`, `${scratch}/latest.json`);
      await exec(`${repoRoot}scripts/sign-manifest`, [`${scratch}/latest.json`, `${updatePki}/update.key`, `${updatePki}/update.pub`], {
        env: { ...process.env, EXPIRES: '90' }
      });
      const { released, expires } = await manifestSignature(`${scratch}/latest.json`);
      assert.equal(expires - released, 90 * 86_400_000);
      assert.ok((await readFile(`${scratch}/latest.json`)).equals(await readFile(`${published}/latest.json`)));
    } finally {
      await rm(scratch, { recursive: true });
    }
  });

  test('the older terminal installs the release through the update dialog and restarts into it', async () => {
    const image = await readFile(`${published}/terminal-app-${version}-x86_64`);
    await station.install(await readFile(testImage));
    await UpdateStation.updateFromTheDialog(await station.open());
    await waitFor('the released version to start', 60_000, () =>
      station.output.includes(`[host-updater] check(): current app version = ${version}`)
    ).catch((error: Error) => {
      throw new Error(`${error.message}; the station wrote:\n${station.output.slice(-3000)}`);
    });
    assert.ok((await readFile(station.image)).equals(image), 'the station runs the released image');
    assert.ok(site.requests.includes(`/edge-frontend/terminal-app-${version}-x86_64`), 'fetched from the site');
    assert.deepEqual(await station.leftovers(), []);
  });
});

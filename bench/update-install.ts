// Download-to-restart of a 100 MB terminal update: the WebDriver test build updates itself through the
// UI's update dialog from the local HTTPS endpoint (download, signature check, install, restart into
// the new version), against its peer, the same steps by hand (curl, minisign -V, mv) on the same
// package and server. Prints a table and asserts nothing.
//
//   node --import tsx bench/update-install.ts [runs]
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { randomBytes } from 'node:crypto';
import { promisify } from 'node:util';
import { requireBinary, waitFor } from '../e2e/host/harness.ts';
import { UpdateServer, nextImage, nextVersion, signPackage, testImage, updatePki, updatePort } from '../e2e/host/updateServer.ts';
import { UpdateStation } from '../e2e/host/updateStation.ts';

const runs = Number(process.argv[2] ?? 3);
const packageSize = 100 * 1024 * 1024;
const exec = promisify(execFile);

await Promise.all([requireBinary(testImage), requireBinary(nextImage)]);
const scratch = await mkdtemp(`${tmpdir()}/quorin-bench-`);
const next = await readFile(nextImage);
// The image with a tail, as an application image carries its file system after the program.
const packageFile = `${scratch}/terminal-app`;
await writeFile(packageFile, Buffer.concat([next, randomBytes(packageSize - next.length)]));
const oldBytes = await readFile(testImage);
const server = await UpdateServer.start(packageFile, nextVersion);
// The peer checks the package against a signature file of its own, as the terminal checks the manifest's.
await writeFile(`${packageFile}.minisig`, Buffer.from(await signPackage(packageFile, `version:${nextVersion}`), 'base64'));
const station = await UpdateStation.start(4446);
const sim = station.sim;

type Row = { started: number; finished: number; installed: number; restarted: number; connected: number };
const terminal: Row[] = [];
const byHand: number[] = [];

async function terminalRun(): Promise<Row> {
  await station.install(oldBytes);
  const session = await station.open();
  const output = () => station.output;
  const mark = output().length;
  const configs = sim.messages('config').length;
  const seen = (text: string) => output().indexOf(text, mark) >= 0;
  await UpdateStation.updateFromTheDialog(session);
  const t0 = performance.now();
  const at: Partial<Row> = {};
  const watch = setInterval(() => {
    const now = performance.now() - t0;
    if (at.started === undefined && seen('[host-updater] download Started')) at.started = now;
    if (at.finished === undefined && seen('[host-updater] download Finished')) at.finished = now;
    if (at.installed === undefined && seen('install complete')) at.installed = now;
    if (at.restarted === undefined && seen(`current app version = ${nextVersion}`)) at.restarted = now;
  }, 5);
  await waitFor('the new terminal to ask for its configuration', 120_000, () => sim.messages('config').length > configs, 5);
  at.connected = performance.now() - t0;
  await waitFor('the new version to log', 30_000, () => at.restarted !== undefined, 5);
  clearInterval(watch);
  return at as Row;
}

async function byHandRun(): Promise<number> {
  const target = `${scratch}/by-hand.AppImage`;
  const t0 = performance.now();
  await exec('curl', ['-sS', '--cacert', `${updatePki}/ca.pem`, '-o', `${target}.part`,
    `https://localhost:${updatePort}/packages/terminal-app`]);
  await exec('minisign', ['-V', '-q', '-p', `${updatePki}/update.pub`, '-m', `${target}.part`, '-x', `${packageFile}.minisig`]);
  await rename(`${target}.part`, target);
  return performance.now() - t0;
}

try {
  for (let run = 0; run < runs; ++run) {
    terminal.push(await terminalRun());
    byHand.push(await byHandRun());
  }
} finally {
  await station.stop();
  await server.stop();
  await rm(scratch, { recursive: true, force: true });
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1];
const seconds = (ms: number) => (ms / 1000).toFixed(2).padStart(8);
console.log(`100 MB update, median of ${runs} interleaved runs (seconds after "JETZT UPDATEN" was pressed)`);
console.log('| step                                   |  terminal | by hand (curl, minisign -V, mv) |');
console.log('|----------------------------------------|-----------|---------------------------------|');
for (const [label, key] of [
  ['download started', 'started'],
  ['download finished', 'finished'],
  ['checked and installed', 'installed'],
  ['new version running (its UI logs)', 'restarted'],
  ['new UI asks the backend for its config', 'connected']
] as const) {
  const hand = key === 'installed' ? seconds(median(byHand)) : '';
  console.log(`| ${label.padEnd(38)} | ${seconds(median(terminal.map((row) => row[key])))}  | ${hand.padStart(31)} |`);
}

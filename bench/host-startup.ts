// Start-up cost of terminal-app against its peer (Debian's Chromium in kiosk app mode showing the same
// UI build): time from process start to the first frame at the backend, and the summed PSS of the
// process tree with the start page up. Interleaved runs; prints a table and asserts nothing.
//
//   node --import tsx bench/host-startup.ts [runs]
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { brotliCompressSync, constants as zlib } from 'node:zlib';
import { descendants, pssKb } from '../e2e/host/proc.ts';
import {
  GroupProcess,
  TestBackend,
  hostBinary,
  repoRoot,
  requireHostBinary,
  startStation,
  waitFor
} from '../e2e/host/harness.ts';

const runs = Number(process.argv[2] ?? 5);
const settleMs = 3000;
const uiDir = join(repoRoot, 'ui/build');

type Variant = { name: string; start: () => Promise<GroupProcess> };
type Sample = { firstFrameMs: number; pssMb: number };

function filesBelow(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesBelow(join(dir, entry.name)) : [join(dir, entry.name)]
  );
}

function embeddedBrotliBytes(): number {
  return filesBelow(uiDir).reduce(
    (total, file) =>
      total +
      brotliCompressSync(readFileSync(file), {
        params: { [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_MODE]: zlib.BROTLI_MODE_TEXT }
      }).length,
    0
  );
}

const contentTypes: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.json': 'application/json'
};

/** Serves the UI build with the same lookup as the host, for the browser peer. */
function serveUi(): Promise<{ server: Server; url: string }> {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname);
    const candidates = [path, `${path}.html`, `${path}/index.html`, '/index.html'];
    const found = candidates.map((candidate) => join(uiDir, candidate)).find((file) => {
      try {
        return file.startsWith(uiDir) && statSync(file).isFile();
      } catch {
        return false;
      }
    })!;
    response.writeHead(200, { 'content-type': contentTypes[extname(found)] ?? 'application/octet-stream' });
    response.end(readFileSync(found));
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      resolve({ server, url: `http://localhost:${typeof address === 'object' && address ? address.port : 0}/` });
    })
  );
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function measure(variant: Variant, backend: TestBackend): Promise<Sample> {
  const connectionsBefore = backend.connections;
  const startedAt = performance.now();
  const started = await variant.start();
  try {
    const frame = await waitFor(`the first frame from ${variant.name}`, 60_000, () => {
      if (started.hasExited) throw new Error(`${variant.name} exited:\n${started.output}`);
      return backend.frames.find((candidate) => candidate.connection > connectionsBefore);
    });
    await delay(settleMs);
    const tree = [started.pid, ...descendants(started.pid)];
    const pss = tree.reduce((total, pid) => total + pssKb(pid), 0);
    return { firstFrameMs: frame.at - startedAt, pssMb: pss / 1024 };
  } finally {
    await started.stop();
  }
}

async function main(): Promise<void> {
  await requireHostBinary();
  const station = await startStation({ backend: 'recorder' });
  const backend = station.recorder;
  const { server: uiServer, url } = await serveUi();
  const profiles: string[] = [];
  try {
    const variants: Variant[] = [
      {
        name: 'terminal-app',
        start: () => station.startHost()
      },
      {
        // The host turns WebKit's DMA-BUF renderer off unless told otherwise: this row keeps the choice measured.
        name: 'terminal-app, DMA-BUF renderer on',
        start: () => station.startHost({ env: { WEBKIT_DISABLE_DMABUF_RENDERER: '0' } })
      },
      {
        name: 'chromium --kiosk --app (peer)',
        start: () => {
          const profile = mkdtempSync(join(tmpdir(), 'bench-chromium-'));
          profiles.push(profile);
          return GroupProcess.start(
            'chromium',
            '/usr/bin/chromium',
            ['--kiosk', `--app=${url}`, `--user-data-dir=${profile}`, '--no-sandbox', '--no-first-run',
             '--no-default-browser-check', '--password-store=basic'],
            { ...process.env, DISPLAY: station.display }
          );
        }
      }
    ];
    const samples = new Map<string, Sample[]>(variants.map((variant) => [variant.name, []]));
    for (let run = 0; run < runs; run++) {
      for (const variant of variants) samples.get(variant.name)!.push(await measure(variant, backend));
    }

    console.log(`terminal-app executable: ${(statSync(hostBinary).size / 1024).toFixed(0)} KiB`);
    console.log(`embedded UI: ${filesBelow(uiDir).length} files, ${(embeddedBrotliBytes() / 1024).toFixed(1)} KiB Brotli (quality 11)`);
    console.log(`\n${runs} interleaved runs each; PSS summed over the process tree ${settleMs / 1000} s after the first frame\n`);
    console.log('| variant | first frame at backend, median (min-max) | summed PSS, median (min-max) |');
    console.log('|---|---|---|');
    for (const [name, list] of samples) {
      const times = list.map((sample) => sample.firstFrameMs);
      const pss = list.map((sample) => sample.pssMb);
      console.log(
        `| ${name} | ${median(times).toFixed(0)} ms (${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)}) ` +
          `| ${median(pss).toFixed(0)} MB (${Math.min(...pss).toFixed(0)}-${Math.max(...pss).toFixed(0)}) |`
      );
    }
  } finally {
    uiServer.close();
    uiServer.closeAllConnections();
    await station.stop();
    for (const profile of profiles) rmSync(profile, { recursive: true, force: true });
  }
}

await main();

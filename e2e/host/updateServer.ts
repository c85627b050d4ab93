import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer, type Server } from 'node:https';
import type { Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join, normalize } from 'node:path';
import { promisify } from 'node:util';
import { repoRoot } from './harness.ts';

/** Certificates of the local update endpoint and the key that signs test packages (made by the build). */
export const updatePki = `${repoRoot}build/update-test-pki`;
/** Fixed in the test build: https://localhost:8443/edge-frontend/latest.json. */
export const updatePort = 8443;
/** The test build of terminal-app (43.7.0) and its successor (43.8.0), both trusting only the test CA. */
export const testImage = `${repoRoot}build/update-test/host/terminal-app`;
export const nextImage = `${repoRoot}build/update-next/host/terminal-app`;
export const nextVersion = '43.8.0';

/** Base64 of a minisign signature file for `file`, made with the test key, with `trustedComment`. */
export async function signPackage(file: string, trustedComment: string): Promise<string> {
  const signature = `${file}.${Buffer.from(trustedComment).toString('hex')}.minisig`;
  await promisify(execFile)('minisign', ['-S', '-s', `${updatePki}/update.key`, '-m', file, '-x', signature, '-t', trustedComment]);
  return (await readFile(signature)).toString('base64');
}

/** `moment` as a manifest signature names it: YYYY-MM-DDTHH:MM:SSZ. */
function utcTime(moment: number): string {
  return new Date(moment).toISOString().replace(/\.\d+Z$/, 'Z');
}

/** The trusted comment of a manifest signature made `releasedDaysAgo` days ago, valid for `days` days. */
export function manifestComment(releasedDaysAgo: number, days: number): string {
  const released = Date.now() - releasedDaysAgo * 86_400_000;
  return `released:${utcTime(released)} expires:${utcTime(released + days * 86_400_000)}`;
}

/** The machine's key in a manifest's package table. */
export const manifestArchitecture = process.arch === 'arm64' ? 'aarch64' : 'x86_64';

/**
 * `image` as the build for the other 64-bit machine would start: the ELF header's machine field (at 18,
 * little-endian) names aarch64 on x86_64 and x86_64 on aarch64.
 */
export function asForeignImage(image: Buffer): Buffer {
  const foreign = Buffer.from(image);
  foreign.writeUInt16LE(manifestArchitecture === 'x86_64' ? 183 : 62, 18);
  return foreign;
}

/** An HTTPS server on the update port, with the test CA's certificate for localhost. */
async function listenOnUpdatePort(): Promise<Server> {
  const [cert, key] = await Promise.all([readFile(`${updatePki}/server.pem`), readFile(`${updatePki}/server.key`)]);
  const server = createServer({ cert, key });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(updatePort, '127.0.0.1', () => resolve());
  });
  return server;
}

/** Ends the server and every connection it has (close() alone waits for keep-alive clients). */
async function stopServer(server: Server): Promise<void> {
  server.closeAllConnections();
  await new Promise<void>((resolve) => server.close(() => resolve()));
}

/** The files of a published release under `directory`, served on the update port as its web server would. */
export class ReleaseSite {
  readonly requests: string[] = [];

  private constructor(private readonly server: Server) {}

  static async serve(directory: string): Promise<ReleaseSite> {
    const site = new ReleaseSite(await listenOnUpdatePort());
    site.server.on('request', (request, response) => {
      const path = new URL(request.url ?? '/', 'https://localhost').pathname;
      site.requests.push(path);
      const file = join(directory, normalize(path));
      readFile(file).then(
        (body) => response.writeHead(200, { 'content-length': body.length }).end(body),
        () => response.writeHead(404).end()
      );
    });
    return site;
  }

  stop(): Promise<void> {
    return stopServer(this.server);
  }
}

export type PackageMode =
  | { kind: 'whole' }
  | { kind: 'tampered' } // one byte flipped after signing
  | { kind: 'held'; after: number } // sends `after` bytes, then waits until `release` or the client leaves
  | { kind: 'trickle'; everyMs: number }; // one byte at a time

/** What the manifest offers. */
export type Offer =
  | { kind: 'signed' } // the package, signed as the manifest's version
  | { kind: 'unversioned' } // the package, signed by the release key with a comment naming no version
  | { kind: 'small' } // a package of 4 KiB, so that its download deadline is short
  | { kind: 'foreign' } // the package built for the other 64-bit machine, signed as the manifest's version
  | { kind: 'expired' } // the signed package, in a manifest whose own signature expired yesterday
  | { kind: 'deep'; depth: number }; // a manifest with one field nested `depth` lists deep

type PackageKind = 'signed' | 'unversioned' | 'small' | 'foreign';

/** The package an offer hands out. */
function packageOf(offer: Offer): PackageKind {
  return offer.kind === 'deep' || offer.kind === 'expired' ? 'signed' : offer.kind;
}

/** The manifest's signature file: `manifest` signed by the test key with `trustedComment`, made in `directory`. */
async function signManifest(directory: string, manifest: string, trustedComment: string): Promise<string> {
  const scratch = await mkdtemp(`${directory}/manifest-`);
  try {
    await writeFile(`${scratch}/latest.json`, manifest);
    return Buffer.from(await signPackage(`${scratch}/latest.json`, trustedComment), 'base64').toString();
  } finally {
    await rm(scratch, { recursive: true });
  }
}

/** The update endpoint: one manifest offering one package for this machine's architecture. */
export class UpdateServer {
  readonly requests: string[] = [];
  packageBytesSent = 0;
  mode: PackageMode = { kind: 'whole' };
  offer: Offer = { kind: 'signed' };
  private readonly sockets = new Set<Socket>();
  private releaseHeld: (() => void) | null = null;
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  private constructor(
    private readonly server: Server,
    private readonly packages: Record<PackageKind, { body: Buffer; signature: string }>,
    private readonly version: string,
    private readonly scratch: string
  ) {
    server.on('connection', (socket: Socket) => {
      this.sockets.add(socket);
      socket.on('close', () => this.sockets.delete(socket));
    });
    server.on('request', (request, response) => {
      this.requests.push(request.url ?? '');
      if (request.url === '/edge-frontend/latest.json') {
        response.writeHead(200, { 'content-type': 'application/json' }).end(this.manifest());
      } else if (request.url === '/edge-frontend/latest.json.minisig') {
        const comment = this.offer.kind === 'expired' ? manifestComment(31, 30) : manifestComment(0, 30);
        signManifest(this.scratch, this.manifest(), comment).then(
          (signature) => response.writeHead(200).end(signature),
          () => response.writeHead(500).end()
        );
      } else if (request.url === '/packages/terminal-app') {
        this.sendPackage(response);
      } else {
        response.writeHead(404).end();
      }
    });
  }

  static async start(packageFile: string, version: string): Promise<UpdateServer> {
    const scratch = await mkdtemp(`${tmpdir()}/quorin-update-server-`);
    const smallFile = `${scratch}/small`;
    const foreignFile = `${scratch}/foreign`;
    const body = await readFile(packageFile);
    await Promise.all([writeFile(smallFile, Buffer.alloc(4096, 7)), writeFile(foreignFile, asForeignImage(body))]);
    const [signature, unversioned, small, smallSignature, foreign, foreignSignature] = await Promise.all([
      signPackage(packageFile, `version:${version}\tfile:terminal-app`),
      signPackage(packageFile, 'file:terminal-app'),
      readFile(smallFile),
      signPackage(smallFile, `version:${version}`),
      readFile(foreignFile),
      signPackage(foreignFile, `version:${version}`)
    ]);
    return new UpdateServer(
      await listenOnUpdatePort(),
      {
        signed: { body, signature },
        unversioned: { body, signature: unversioned },
        small: { body: small, signature: smallSignature },
        foreign: { body: foreign, signature: foreignSignature }
      },
      version,
      scratch
    );
  }

  /** The manifest for the current offer. */
  private manifest(): string {
    const offer = this.offer;
    const chosen = this.packages[packageOf(offer)];
    const text = JSON.stringify({
      version: this.version,
      notes: 'Test release',
      published: '2026-12-01T10:00:00Z',
      packages: {
        [manifestArchitecture]: {
          url: `https://localhost:${updatePort}/packages/terminal-app`,
          size: chosen.body.length,
          signature: chosen.signature
        }
      }
    });
    if (offer.kind !== 'deep') return text;
    return `{"nested":${'['.repeat(offer.depth)}${']'.repeat(offer.depth)},${text.slice(1)}`;
  }

  get packageRequests(): number {
    return this.requests.filter((url) => url === '/packages/terminal-app').length;
  }

  /** Lets a held download go on. */
  release(): void {
    this.releaseHeld?.();
  }

  private sendPackage(response: import('node:http').ServerResponse): void {
    this.releaseHeld = null;
    this.packageBytesSent = 0;
    const body = Buffer.from(this.packages[packageOf(this.offer)].body);
    if (this.mode.kind === 'tampered') body[body.length >> 1] ^= 0xff;
    if (this.mode.kind === 'trickle') return this.trickle(response, body, this.mode.everyMs);
    const heldAt = this.mode.kind === 'held' ? this.mode.after : body.length;
    response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
    const chunk = 256 * 1024;
    const writeFrom = (offset: number): void => {
      while (offset < body.length) {
        if (offset >= heldAt && this.releaseHeld === null) {
          this.releaseHeld = () => writeFrom(offset);
          return;
        }
        const end = Math.min(offset + chunk, body.length);
        const more = response.write(body.subarray(offset, end));
        this.packageBytesSent = end;
        offset = end;
        if (!more) {
          response.once('drain', () => writeFrom(offset));
          return;
        }
      }
      response.end();
    };
    writeFrom(0);
  }

  private trickle(response: import('node:http').ServerResponse, body: Buffer, everyMs: number): void {
    response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
    const next = (offset: number): void => {
      if (response.destroyed || offset >= body.length) return void response.end();
      response.write(body.subarray(offset, offset + 1));
      this.packageBytesSent = offset + 1;
      const timer = setTimeout(() => {
        this.timers.delete(timer);
        next(offset + 1);
      }, everyMs);
      this.timers.add(timer);
    };
    next(0);
  }

  async stop(): Promise<void> {
    for (const timer of this.timers) clearTimeout(timer);
    for (const socket of this.sockets) socket.destroy();
    await stopServer(this.server);
    await rm(this.scratch, { recursive: true, force: true });
  }
}

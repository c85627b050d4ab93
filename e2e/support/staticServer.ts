import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { contentSecurityPolicy } from './contentPolicy.ts';

const contentTypes: Readonly<Record<string, string>> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.woff2': 'font/woff2',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8'
};

async function isFile(path: string): Promise<boolean> {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

/**
 * The file for a request path, looked up as the host does: the path itself, path + ".html",
 * path + "/index.html", and "/index.html" for anything else. Paths never leave the root.
 */
export async function resolveRequestPath(root: string, urlPath: string): Promise<string> {
  let decoded: string;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    decoded = '/';
  }
  // The path is absolute, so normalising it resolves every ".." within the root.
  const base = join(root, normalize(`/${decoded}`));
  const candidates = base.startsWith(root + sep) || base === root ? [base, `${base}.html`, join(base, 'index.html')] : [];
  for (const candidate of candidates) if (await isFile(candidate)) return candidate;
  return join(root, 'index.html');
}

/** The path of a request target; a target that is no URL path (such as "//") counts as "/". */
function requestPath(target: string | undefined): string {
  try {
    return new URL(target ?? '/', 'http://localhost').pathname;
  } catch {
    return '/';
  }
}

export interface StaticServer {
  url: string;
  close(): Promise<void>;
}

/** Serves the built UI on a free localhost port, with the terminal's Content-Security-Policy. */
export async function startStaticServer(root: string): Promise<StaticServer> {
  const policy = contentSecurityPolicy(root);
  const server: Server = createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    void resolveRequestPath(root, requestPath(request.url)).then((file) => {
      response.writeHead(200, {
        'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
        'Content-Security-Policy': policy
      });
      if (request.method === 'HEAD') response.end();
      else createReadStream(file).on('error', () => response.destroy()).pipe(response);
    });
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve());
  });
  const { port } = server.address() as { port: number };
  return {
    url: `http://localhost:${port}`,
    close: () =>
      new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      })
  };
}

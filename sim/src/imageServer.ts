import type { IncomingMessage, ServerResponse } from 'node:http';
import type { SimLog } from './log.ts';
import type { PictureCache, PictureSpec } from './picture.ts';

const FRAME_PATH = /^\/frame\/(\d{1,4})\/(\d{1,4})$/;

function plain(response: ServerResponse, status: number, text: string): void {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' });
  response.end(`${text}\n`);
}

/** The path of a request target, or null for a target that is no URL path (such as "//"). */
function pathOf(target: string | undefined): string | null {
  try {
    return new URL(target ?? '/', 'http://localhost').pathname;
  } catch {
    return null;
  }
}

/**
 * The station's image server: "/frame/<perspective>/<index>" answers with the JPEG of that camera
 * slot of the latest part; the "ts" query only defeats caches and is ignored.
 */
export function imageRequestHandler(
  pictureFor: (perspective: number, index: number) => PictureSpec | undefined,
  pictures: PictureCache,
  log: SimLog,
  served: () => void = () => undefined
) {
  return (request: IncomingMessage, response: ServerResponse): void => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.setHeader('Allow', 'GET, HEAD');
      return plain(response, 405, 'method not allowed');
    }
    const path = pathOf(request.url);
    if (path === null) return plain(response, 400, 'bad request');
    const match = FRAME_PATH.exec(path);
    if (!match) return plain(response, 404, 'not found');
    const perspective = Number(match[1]);
    const index = Number(match[2]);
    const spec = pictureFor(perspective, index);
    if (!spec) return plain(response, 404, `no picture for perspective ${perspective} index ${index}`);
    pictures.get(spec).then(
      (jpeg) => {
        if (response.destroyed) return;
        response.writeHead(200, { 'Content-Type': 'image/jpeg', 'Content-Length': jpeg.length, 'Cache-Control': 'no-store' });
        response.end(request.method === 'HEAD' ? undefined : jpeg);
        served();
      },
      (error: unknown) => {
        log.info(`picture ${perspective}/${index} failed: ${error instanceof Error ? error.message : String(error)}`);
        if (!response.destroyed) plain(response, 500, 'picture could not be made');
      }
    );
  };
}

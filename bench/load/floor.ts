// The libjpeg-turbo floor: the simulator's own pictures decoded by a plain C program, at full size and
// DCT-scaled, pinned to one core of the engines' set, so CPU per part can be given as a multiple of it.
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export interface FloorDecode {
  denom: number;
  msPerPicture: number;
  width: number;
  height: number;
}

/** Fetches the pictures the image server shows now, for every camera slot. */
export async function fetchPictures(imagePort: number, cameras: number, dir: string, tag: string): Promise<string[]> {
  mkdirSync(dir, { recursive: true });
  const files: string[] = [];
  for (let camera = 0; camera < cameras; camera++) {
    const answer = await fetch(`http://127.0.0.1:${imagePort}/frame/${camera}/0`);
    if (!answer.ok) throw new Error(`picture ${camera} answered ${answer.status}`);
    const file = join(dir, `${tag}-camera-${camera}.jpg`);
    writeFileSync(file, Buffer.from(await answer.arrayBuffer()));
    files.push(file);
  }
  return files;
}

export async function measureFloor(source: string, outDir: string, core: string, files: string[], denoms: number[]): Promise<FloorDecode[]> {
  const binary = join(outDir, 'jpeg-floor');
  await run('cc', ['-O2', '-o', binary, source, '-ljpeg']);
  const results: FloorDecode[] = [];
  for (const denom of denoms) {
    const { stdout } = await run('taskset', ['-c', core, binary, String(denom), '5', ...files]);
    const [ms, width, height] = stdout.trim().split(' ').map(Number);
    results.push({ denom, msPerPicture: ms, width, height });
  }
  return results;
}

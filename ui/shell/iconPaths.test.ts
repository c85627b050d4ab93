import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

const uiRoot = join(import.meta.dirname, '..');
const iconsRoot = join(uiRoot, '..', 'assets', 'icons');
const SKIPPED = new Set(['node_modules', 'build', '.svelte-kit']);
const ICON_PATH = /\/icons\/[\w.\-/]+\.(?:svg|png|jpe?g|webp)/g;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (SKIPPED.has(name)) return [];
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(svelte|ts|css|html)$/.test(name) && !/\.test\.ts$/.test(name) ? [path] : [];
  });
}

/** Every icon path the UI names, with the files that name it. */
function usedIconPaths(): Map<string, string[]> {
  const used = new Map<string, string[]>();
  for (const file of sourceFiles(uiRoot)) {
    for (const match of readFileSync(file, 'utf8').matchAll(ICON_PATH)) {
      used.set(match[0], [...(used.get(match[0]) ?? []), relative(uiRoot, file)]);
    }
  }
  return used;
}

// An unknown path is answered with the entry page, so a misspelt icon would be a silent broken image.
describe('icon paths', () => {
  it('names only images that exist in assets/icons', () => {
    const used = usedIconPaths();
    expect(used.size).toBeGreaterThan(0);
    const missing = [...used].filter(([path]) => !existsSync(join(iconsRoot, path.slice('/icons/'.length))));
    expect(missing).toEqual([]);
  });
});

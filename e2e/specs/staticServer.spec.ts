import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { resolveRequestPath } from '../support/staticServer.ts';

test('the static server looks paths up as the host does', async () => {
  const root = mkdtempSync(join(tmpdir(), 'ui-build-'));
  mkdirSync(join(root, '_app'));
  mkdirSync(join(root, 'docs'));
  for (const file of ['index.html', 'home.html', '_app/start.js', 'docs/index.html']) writeFileSync(join(root, file), file);
  const cases: Array<[string, string]> = [
    ['/', 'index.html'],
    ['/home', 'home.html'],
    ['/_app/start.js', '_app/start.js'],
    ['/docs', 'docs/index.html'],
    ['/unknown/deeper', 'index.html'],
    ['/../../etc/passwd', 'index.html'],
    ['/%2e%2e/%2e%2e/etc/passwd', 'index.html'],
    ['/%E0%A4%A', 'index.html']
  ];
  for (const [path, file] of cases) expect(await resolveRequestPath(root, path), path).toBe(join(root, file));
});

import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { resolveRequestPath, startStaticServer } from '../support/staticServer.ts';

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

test('a request target that is no URL path gets the entry page', async () => {
  const root = mkdtempSync(join(tmpdir(), 'ui-build-'));
  writeFileSync(join(root, 'index.html'), 'entry');
  const server = await startStaticServer(root);
  try {
    const response = await fetch(`${server.url}//`);
    expect(response.status).toBe(200);
    expect(await response.text()).toBe('entry');
  } finally {
    await server.close();
  }
});

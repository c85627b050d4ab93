import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot } from './paths.ts';

/** The host's policy template: the UI is served with the same Content-Security-Policy here as in the terminal. */
const policyTemplate = join(repoRoot, 'host', 'src', 'assets', 'content-security-policy.txt');

/** The bodies of the inline scripts (script elements without src) of an HTML page. */
function inlineScripts(html: string): string[] {
  return [...html.matchAll(/<script(?=[\s>])([^>]*)>([\s\S]*?)<\/script/gi)]
    .filter(([, attributes]) => !/(^|\s)src\s*=/i.test(attributes))
    .map(([, , body]) => body);
}

/**
 * The policy the host sends for the UI build in `root`: the template's directives joined, with the SHA-256
 * of every inline script of the build's pages added to script-src, as the host's build does.
 */
export function contentSecurityPolicy(root: string): string {
  const sources = new Set<string>();
  for (const file of readdirSync(root).filter((name) => name.endsWith('.html'))) {
    for (const script of inlineScripts(readFileSync(join(root, file), 'utf8'))) {
      sources.add(`'sha256-${createHash('sha256').update(script).digest('base64')}'`);
    }
  }
  return readFileSync(policyTemplate, 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => (line === 'script-src' || line.startsWith('script-src ') ? [line, ...[...sources].sort()].join(' ') : line))
    .join('; ');
}

import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, uiBuild } from './paths.ts';
import { assertPortFree, BACKEND_PORT } from './ports.ts';

/** Builds the UI when there is no build yet, and refuses to start while the backend port is taken. */
export default async function globalSetup(): Promise<void> {
  await assertPortFree(BACKEND_PORT);
  if (!existsSync(join(uiBuild, 'index.html'))) {
    console.log('[e2e] no UI build found; building it (cd ui && npx vite build)');
    execFileSync('npx', ['vite', 'build'], { cwd: join(repoRoot, 'ui'), stdio: 'inherit' });
  }
}

import { sveltekit } from '@sveltejs/kit/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [sveltekit()],
  // One CSS target for the client and server builds: otherwise a lazily imported stylesheet comes out
  // twice with different hashes and both copies are embedded.
  build: { target: 'es2022', cssTarget: 'es2022' },
  test: {
    projects: [
      {
        extends: './vite.config.ts',
        plugins: [svelteTesting()],
        test: {
          name: 'client',
          environment: 'jsdom',
          include: ['**/*.svelte.test.ts', '**/*.dom.test.ts'],
          exclude: ['node_modules/**', 'build/**', '.svelte-kit/**']
        }
      },
      {
        extends: './vite.config.ts',
        test: {
          name: 'server',
          environment: 'node',
          include: ['**/*.test.ts'],
          exclude: ['**/*.svelte.test.ts', '**/*.dom.test.ts', 'node_modules/**', 'build/**', '.svelte-kit/**']
        }
      }
    ]
  }
});

import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
export default {
  preprocess: vitePreprocess(),
  kit: {
    adapter: adapter({ pages: 'build', assets: 'build', strict: true }),
    // The entry page is also served for nested unknown paths, so asset URLs must be absolute.
    paths: { relative: false },
    files: {
      routes: 'routes',
      appTemplate: 'app.html',
      errorTemplate: 'error.html',
      assets: '../assets',
      lib: 'lib',
      hooks: { client: 'hooks.client', server: 'hooks.server', universal: 'hooks' }
    }
  }
};

import { test as base, expect } from '@playwright/test';
import { Backend } from './backend.ts';
import { FakeHost } from './fakeHostBridge.ts';
import { uiBuild } from './paths.ts';
import { startStaticServer, type StaticServer } from './staticServer.ts';

interface TestFixtures {
  /** The simulated station; not running until the test calls `backend.start()`. */
  backend: Backend;
  /** A fake host bridge, injected before the page loads. */
  fakeHost: FakeHost;
  /** The page's console lines; a test fails when one says the Content-Security-Policy refused something. */
  consoleLines: string[];
}

interface WorkerFixtures {
  uiServer: StaticServer;
}

export const test = base.extend<TestFixtures, WorkerFixtures>({
  uiServer: [
    async ({}, use) => {
      const server = await startStaticServer(uiBuild);
      await use(server);
      await server.close();
    },
    { scope: 'worker' }
  ],
  baseURL: async ({ uiServer }, use) => use(uiServer.url),
  consoleLines: [
    async ({ page }, use, testInfo) => {
      const lines: string[] = [];
      page.on('console', (message) => lines.push(`[${message.type()}] ${message.text()}`));
      page.on('pageerror', (error) => lines.push(`[pageerror] ${error.message}`));
      await use(lines);
      // The UI runs under the terminal's Content-Security-Policy: anything it refuses is a fault of the UI. Chromium
      // reports an event handler attribute already when the sanitiser parses backend markup in its inert document
      // (nothing runs there; the tests of such markup check that nothing ran).
      const refused = lines.filter((line) => /Content Security Policy/.test(line) && !/^\[error\] Executing inline event handler/.test(line));
      expect(refused, 'refused by the Content-Security-Policy').toEqual([]);
      if (testInfo.status !== testInfo.expectedStatus) await testInfo.attach('page console', { body: lines.join('\n'), contentType: 'text/plain' });
    },
    { auto: true }
  ],
  backend: async ({}, use, testInfo) => {
    const backend = new Backend();
    await use(backend);
    await backend.stop();
    if (testInfo.status !== testInfo.expectedStatus) await testInfo.attach('simulator log', { body: backend.log.join('\n'), contentType: 'text/plain' });
  },
  fakeHost: async ({ page }, use) => {
    const host = new FakeHost(page);
    await host.install();
    await use(host);
  }
});

export { expect };

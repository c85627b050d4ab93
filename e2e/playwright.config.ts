import { defineConfig } from '@playwright/test';

// One worker: the UI's backend port 8888 is fixed, so only one simulator can serve it at a time.
export default defineConfig({
  testDir: './specs',
  outputDir: './test-results',
  globalSetup: './support/globalSetup.ts',
  workers: 1,
  fullyParallel: false,
  forbidOnly: !!process.env.CI,
  retries: 0,
  timeout: 60_000,
  expect: { timeout: 10_000 },
  reporter: [['list']],
  use: {
    headless: true,
    viewport: { width: 1280, height: 800 },
    launchOptions: { executablePath: '/usr/bin/chromium' },
    screenshot: 'only-on-failure',
    trace: 'off'
  },
  projects: [
    { name: 'desktop', testIgnore: /\.touch\.spec\.ts$/ },
    // The station's panel PC: touch only, taps instead of clicks.
    { name: 'touch', testMatch: /\.touch\.spec\.ts$/, use: { hasTouch: true, viewport: { width: 1280, height: 800 } } }
  ]
});

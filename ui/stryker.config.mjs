// Mutation testing of the code a station's safety rests on: the backend link, the stores, the shared
// controls (sanitiser, link guard) and the picture cache. `make mutate` runs it; not part of `make test`.
export default {
  testRunner: 'vitest',
  vitest: { configFile: 'vite.config.ts' },
  plugins: ['@stryker-mutator/vitest-runner'],
  mutate: [
    'link/**/*.ts',
    'state/**/*.ts',
    'controls/**/*.ts',
    'inspection/pictures.ts',
    '!**/*.test.ts',
    '!**/testing/**',
    // The simulated backend inside the page, for development only.
    '!link/mock/**'
  ],
  coverageAnalysis: 'perTest',
  reporters: ['html', 'json', 'clear-text'],
  htmlReporter: { fileName: '../out/mutation/index.html' },
  jsonReporter: { fileName: '../out/mutation/mutation.json' },
  clearTextReporter: { allowColor: false, logTests: false },
  tempDirName: '../build/stryker-tmp',
  cleanTempDir: 'always',
  timeoutMS: 10000
};

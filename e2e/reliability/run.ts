// The reliability suite: every scenario against the real terminal-app under Xvfb and against the same UI
// in Chromium, one engine after the other on one simulated station. Prints each figure as it is
// measured, then one table of all of them; exits 1 when any figure is out of bounds.
//
//   node --import tsx e2e/reliability/run.ts [--short] [--seed N] [--only NAME,...] [--engine terminal-app|Chromium]
import { parseArgs } from 'node:util';
import { requireBinary, automationBinary, startStation } from '../host/harness.ts';
import { newRandom, type Context, type EngineContext, type Form } from './context.ts';
import { pressWatch, startChromium, startTerminal, type Engine } from './engines.ts';
import { engineNames, Report } from './report.ts';
import { floods } from './floods.ts';
import { hostileFrames } from './hostileFrames.ts';
import { lateAnswers } from './lateAnswers.ts';
import { backendRestarts } from './restarts.ts';
import { checkSecrets } from './secrets.ts';
import { webProcessFaults } from './webProcessFaults.ts';

type Scenario =
  | { name: string; engines: Engine['name'][]; run: (context: EngineContext) => Promise<void> }
  /** Starts and ends the hosts it needs itself. */
  | { name: string; engines: Engine['name'][]; ownHost: true; run: (context: Context) => Promise<void> };

const scenarios: Scenario[] = [
  { name: 'restarts', engines: engineNames, run: backendRestarts },
  { name: 'hostile', engines: engineNames, run: hostileFrames },
  { name: 'floods', engines: engineNames, run: floods },
  { name: 'answers', engines: engineNames, run: lateAnswers },
  // Chromium has no such recovery: a killed renderer stays a dead tab.
  { name: 'kills', engines: ['terminal-app'], ownHost: true, run: webProcessFaults }
];

const { values } = parseArgs({
  options: {
    short: { type: 'boolean', default: false },
    seed: { type: 'string', default: String(Date.now() % 1_000_000) },
    only: { type: 'string' },
    engine: { type: 'string' }
  }
});
const form: Form = values.short ? 'short' : 'full';
const seed = Number(values.seed);
const chosen = scenarios.filter((scenario) => !values.only || values.only.split(',').includes(scenario.name));
const password = 'Sesam-öffne-dich-4711';

await requireBinary(automationBinary);
await requireBinary(pressWatch);
console.log(`reliability suite, ${form} form, seed ${seed} (replay with --seed ${seed})`);
const report = new Report([password]);
// Pictures encoded ahead (looks), so that parts at any rate time the terminal, not the simulator's encoder.
const station = await startStation({ simulator: { password, locked: false, inputs: true, looks: 2, seed } });
await station.sim.picturesReady;
try {
  for (const name of engineNames.filter((candidate) => !values.engine || candidate === values.engine)) {
    for (const scenario of chosen.filter((candidate) => candidate.engines.includes(name))) {
      console.log(`\n=== ${name}: ${scenario.name} ===`);
      const context: Context = { station, sim: station.sim, report, form, random: newRandom(seed), password };
      let engine: Engine | null = null;
      try {
        if ('ownHost' in scenario) await scenario.run(context);
        else {
          engine = name === 'terminal-app' ? await startTerminal(station, 4450, report.log(name)) : await startChromium(report.log(name));
          await scenario.run({ ...context, engine });
        }
      } catch (error) {
        console.log(error instanceof Error ? error.stack : String(error));
        report.broken(name, scenario.name, error);
      } finally {
        await engine?.stop();
        station.sim.clearAnswers();
      }
    }
  }
} finally {
  await station.stop();
}
checkSecrets(report, station.simLog, password);

console.log(`\nreliability figures (${form} form, seed ${seed})\n`);
console.log(report.table());
console.log();
if (report.failures.length > 0) {
  console.log(`out of bounds:\n${report.failures.map((line) => `  ${line}`).join('\n')}`);
  process.exit(1);
}
console.log('every figure within its bounds');

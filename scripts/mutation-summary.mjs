// One line per folder of a Stryker JSON report: its mutation score (killed and timed out among the
// mutants that the tests cover or could cover), then the summary line over all of them.
import { readFileSync } from 'node:fs';

const report = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const detected = new Set(['Killed', 'Timeout']);
const counted = new Set(['Killed', 'Timeout', 'Survived', 'NoCoverage']);
const folders = new Map();
for (const [file, { mutants }] of Object.entries(report.files)) {
  const folder = file.includes('/') ? file.slice(0, file.lastIndexOf('/')) : '.';
  const tally = folders.get(folder) ?? { detected: 0, counted: 0, survived: [] };
  for (const mutant of mutants) {
    if (!counted.has(mutant.status)) continue;
    tally.counted += 1;
    if (detected.has(mutant.status)) tally.detected += 1;
  }
  folders.set(folder, tally);
}
const score = ({ detected, counted }) => (counted === 0 ? 'n/a' : `${((100 * detected) / counted).toFixed(1)} %`);
let all = { detected: 0, counted: 0 };
for (const [folder, tally] of [...folders].sort(([a], [b]) => a.localeCompare(b))) {
  console.log(`${folder}: ${score(tally)} (${tally.detected} of ${tally.counted} mutants detected)`);
  all = { detected: all.detected + tally.detected, counted: all.counted + tally.counted };
}
console.log(`mutation score: ${score(all)} (${all.detected} of ${all.counted} mutants detected, ${all.counted - all.detected} survived or not covered)`);

// The service unit that keeps the terminal running on a station: systemd accepts it as a user unit, and
// its retry pace after failures slows down without ever giving up.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { hostBinary, repoRoot, requireHostBinary } from './harness.ts';

const unitPath = `${repoRoot}packaging/terminal-app.service`;
const unit = readFileSync(unitPath, 'utf8');

/** A directive's value as systemd reads it: continued lines joined, "$$" standing for "$". */
function directive(name: string): string {
  const joined = unit.replace(/\\\n/g, ' ');
  const line = joined.split('\n').find((entry) => entry.startsWith(`${name}=`));
  assert.ok(line, `no ${name}= in the unit`);
  return line.slice(name.length + 1).replaceAll('$$', '$');
}

describe('the service unit', () => {
  test('systemd-analyze verifies it as a user unit without a remark', async () => {
    await requireHostBinary();
    const scratch = mkdtempSync(join(tmpdir(), 'unit-'));
    // Verifying checks that the executable exists: this machine's build stands in for the station's.
    const copy = join(scratch, 'terminal-app.service');
    writeFileSync(copy, unit.replace(/^ExecStart=.*$/m, `ExecStart=${hostBinary}`));
    const result = spawnSync('systemd-analyze', ['--user', 'verify', copy], {
      env: { ...process.env, XDG_RUNTIME_DIR: scratch },
      encoding: 'utf8'
    });
    assert.equal(result.error, undefined, 'systemd-analyze cannot run (install-deps installs systemd)');
    assert.equal(`${result.stdout}${result.stderr}`, '');
    assert.equal(result.status, 0);
  });

  test('the status the host ends with to be started again (75) is a clean end that the unit always restarts', () => {
    assert.deepEqual([directive('SuccessExitStatus'), directive('RestartForceExitStatus')], ['75', '75']);
    assert.equal(directive('StartLimitIntervalSec'), '0', 'a start limit would give up for good');
  });

  test('after failures the next start waits longer and longer, at most a minute; a clean end or a quiet spell count afresh', () => {
    const command = directive('ExecStopPost');
    const script = /^-\/bin\/sh -c '([\s\S]*)'$/.exec(command)?.[1];
    assert.ok(script, `ExecStopPost is not one sh -c command: ${command}`);
    const scratch = mkdtempSync(join(tmpdir(), 'pace-'));
    const runtime = join(scratch, 'runtime');
    const bin = join(scratch, 'bin');
    const pauses = join(scratch, 'pauses');
    execFileSync('mkdir', ['-p', runtime, bin]);
    // A sleep that only notes how long it was asked to wait.
    writeFileSync(join(bin, 'sleep'), `#!/bin/sh\necho "$1" >> '${pauses}'\n`, { mode: 0o755 });
    const stop = (result: string): string => {
      writeFileSync(pauses, '');
      execFileSync('/bin/sh', ['-c', script], {
        env: { PATH: `${bin}:/usr/bin:/bin`, RUNTIME_DIRECTORY: runtime, SERVICE_RESULT: result }
      });
      return readFileSync(pauses, 'utf8').trim();
    };
    const failures = join(runtime, 'failures');
    const cases: Array<[string, string, string]> = [
      ['first failure', 'exit-code', ''],
      ['second', 'signal', ''],
      ['third', 'core-dump', ''],
      ['fourth', 'watchdog', '10'],
      ['fifth', 'exit-code', '20'],
      ['a relaunch (status 75) or a normal close', 'success', ''],
      ['a failure after it counts as the first', 'exit-code', '']
    ];
    for (const [name, result, pause] of cases) assert.equal(stop(result), pause, name);
    for (let i = 2; i <= 9; i++) stop('exit-code');
    assert.equal(stop('exit-code'), '60', 'the tenth failure in a row');
    const elevenMinutesAgo = new Date(Date.now() - 11 * 60_000);
    utimesSync(failures, elevenMinutesAgo, elevenMinutesAgo);
    assert.equal(stop('exit-code'), '', 'a failure ten minutes after the last one');
    writeFileSync(failures, 'garbage');
    assert.equal(stop('exit-code'), '', 'an unreadable count');
    assert.equal(readFileSync(failures, 'utf8').trim(), '1');
  });
});

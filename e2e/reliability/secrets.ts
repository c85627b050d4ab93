// Secrets: after every scenario, the unlock password (which the answers scenario types into the unlock
// dialog) is in no log line of the host, the simulator or the page.
import { bounds } from './bounds.ts';
import { engineNames, type Report } from './report.ts';

export function checkSecrets(report: Report, simLog: string[], password: string): void {
  const inSim = simLog.filter((line) => line.includes(password)).length;
  for (const name of engineNames) {
    const log = report.log(name);
    if (log.lines === 0) continue;
    const found = log.holding(password);
    for (const line of found.examples.slice(0, 3)) console.log(`[${name}] the password in: ${line.slice(0, 300)}`);
    report.figure(name, 'secrets', 'log lines holding the unlock password (page and host; simulator)', `${found.count} of ${log.lines}; ${inSim} of ${simLog.length}`, {
      bound: String(bounds.secrets.passwordLines),
      ok: found.count + inSim <= bounds.secrets.passwordLines
    });
  }
}

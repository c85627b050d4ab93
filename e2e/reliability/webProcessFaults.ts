// The web process killed or stopped at random moments while parts arrive (terminal-app only: the host's
// crash recovery). The product build runs here, judged from outside, as a WebDriver session ends with its
// page's process. After each fault the UI is back with the current part (it asks the image server for the
// pictures of a part sent after the fault, over one connection), or the host shows its own message, whose
// button brings the UI back; nothing stays frozen. Each outcome is counted.
import { setTimeout as delay } from 'node:timers/promises';
import { webProcesses } from '../host/proc.ts';
import { waitFor, type GroupProcess } from '../host/harness.ts';
import { bounds } from './bounds.ts';
import type { Context } from './context.ts';
import { largest } from './report.ts';

type Fault = { name: string; apply: (pid: number) => Promise<void> };

const kill: Fault = {
  name: 'killed',
  apply: async (pid) => {
    process.kill(pid, 'SIGKILL');
  }
};
const stopFor = (seconds: number): Fault => ({
  name: `stopped ${seconds} s`,
  apply: async (pid) => {
    process.kill(pid, 'SIGSTOP');
    await delay(seconds * 1000);
    try {
      process.kill(pid, 'SIGCONT');
    } catch {
      // ended by the host meanwhile
    }
  }
});

type Outcome = 'back with the current part' | "the host's message" | 'host ended' | 'frozen';

const gaveUp = (host: GroupProcess): number => (host.output.match(/not loading the UI again/g) ?? []).length;

export async function webProcessFaults(context: Context): Promise<void> {
  const { sim, report, form, random, station } = context;
  const scenario = 'web process killed / stopped';
  const faults: Fault[] = form === 'full' ? [kill, kill, kill, stopFor(0.5), stopFor(3), stopFor(12)] : [kill, stopFor(1), stopFor(12)];
  const rounds = form === 'full' ? 4 : 1;
  const parts = setInterval(() => sim.sendPart({ defectRate: 0.5 }), 700);
  const outcomes = new Map<string, number>();
  const recoveries: number[] = [];
  const log = report.log('terminal-app');
  /** A host of this scenario, its output counted in the run's log of terminal-app. */
  const startHost = async () => {
    const started = await station.startHost();
    started.onOutput((chunk) => log.write(chunk));
    return started;
  };
  let host = await startHost();
  try {
    /** The UI draws current parts: it asks for pictures of parts sent from now on, over one connection. */
    const drawingParts = async (timeoutMs: number) => {
      const served = sim.picturesServed;
      await waitFor('the UI to ask for the pictures of a new part', timeoutMs, () => sim.picturesServed > served + 1 && sim.clientCount === 1, 100);
    };
    await drawingParts(30_000);
    for (let round = 0; round < rounds; round++) {
      for (const fault of faults) {
        const [pid] = await waitFor('a web process', 20_000, () => {
          const found = webProcesses(host.pid);
          return found.length > 0 ? found : null;
        });
        await delay(random.int(0, 1000));
        const messagesBefore = gaveUp(host);
        const faultAt = performance.now();
        await fault.apply(pid);
        const served = sim.picturesServed;
        const outcome = await waitFor<Outcome | null>('the UI back with the current part, or the host message', bounds.webProcessFaults.outcomeMs, () => {
          if (host.hasExited) return 'host ended';
          if (gaveUp(host) > messagesBefore) return "the host's message";
          return sim.picturesServed > served + 1 && sim.clientCount === 1 ? 'back with the current part' : null;
        }, 100).catch((): Outcome => 'frozen');
        const took = performance.now() - faultAt;
        recoveries.push(took);
        const key = `${fault.name}: ${outcome}`;
        outcomes.set(key, (outcomes.get(key) ?? 0) + 1);
        console.log(`[terminal-app] web process ${fault.name}: ${outcome} after ${Math.round(took)} ms`);
        if (outcome === "the host's message") {
          await station.press(await station.mainWindow(host), 'Return');
          await drawingParts(bounds.webProcessFaults.outcomeMs);
        } else if (outcome === 'host ended') {
          log.flush();
          // The service manager would start it again.
          host = await startHost();
          await drawingParts(30_000);
        }
      }
    }
  } finally {
    clearInterval(parts);
    await host.stop();
    log.flush();
  }
  const frozen = [...outcomes].filter(([key]) => key.endsWith('frozen')).reduce((total, [, count]) => total + count, 0);
  for (const [key, count] of [...outcomes].sort()) report.figure('terminal-app', scenario, key, String(count));
  report.figure('terminal-app', scenario, 'faults that left the UI frozen', `${frozen} of ${recoveries.length}; slowest outcome ${Math.round(largest(recoveries))} ms`, {
    bound: `${bounds.webProcessFaults.frozen} (outcome within ${bounds.webProcessFaults.outcomeMs / 1000} s)`,
    ok: frozen <= bounds.webProcessFaults.frozen
  });
}

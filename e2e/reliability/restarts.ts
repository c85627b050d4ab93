// Backend restarts: the backend drops the connection and returns in every way a station does, again and
// again. After each return the UI is connected and configured again over exactly one connection; live
// timers, listeners, DOM nodes and the web process's memory do not grow from the first cycles to the last.
import { setTimeout as delay } from 'node:timers/promises';
import { waitFor } from '../host/harness.ts';
import { bounds } from './bounds.ts';
import { clientsAccepted, roundTrip, type EngineContext } from './context.ts';
import { installProbe, readProbe } from './engines.ts';
import { largest, median, ms } from './report.ts';

type Cycle = { name: string; run: (context: EngineContext) => Promise<void> };

const dropFor = (downMs: number, restart: boolean) => async ({ sim }: EngineContext) => {
  await sim.drop();
  await delay(downMs);
  await sim.restore({ restart });
};

const withoutReady = (cycle: Cycle['run']) => async (context: EngineContext) => {
  context.sim.settings.sendReady = false;
  try {
    await cycle(context);
  } finally {
    context.sim.settings.sendReady = true;
  }
};

/** Every kind of drop and return, each once per round. */
const cycles: Cycle[] = [
  { name: 'connection closed, backend still listening', run: async ({ sim }) => sim.kick() },
  { name: 'down 0.3 s', run: dropFor(300, false) },
  { name: 'down 5 s (past the handshake time-out)', run: dropFor(5000, false) },
  { name: 'restarted (new start stamp) after 1 s', run: dropFor(1000, true) },
  { name: 'restarted, no "ready" after it', run: withoutReady(dropFor(1000, true)) },
  { name: 'down 0.3 s, no "ready" after it', run: withoutReady(dropFor(300, false)) }
];

type Reading = { timers: number; listeners: number; domNodes: number; webKb: number };

export async function backendRestarts(context: EngineContext): Promise<void> {
  const { engine, sim, report, form } = context;
  const scenario = 'backend restarts';
  const rounds = form === 'full' ? 10 : 1;
  await installProbe(engine);
  await roundTrip(context, 'vor den Neustarts');
  const readings: Reading[] = [];
  const reconnects: number[] = [];
  let connectionsOk = 0;
  let worstConnections = 0;
  const total = rounds * cycles.length;
  for (let round = 0; round < rounds; round++) {
    for (const cycle of cycles) {
      const acceptedBefore = clientsAccepted(context);
      const start = Date.now();
      await cycle.run(context);
      const back = Date.now();
      const config = await waitFor(`a configuration request after "${cycle.name}"`, bounds.restarts.reconnectMs + 5000, () =>
        sim.messages('config').find((message) => message.at >= start)
      );
      reconnects.push(config.at - back);
      await roundTrip(context, `Zyklus ${reconnects.length}`);
      // Long enough for a second socket, if any, to have opened.
      await delay(1500);
      const probe = await readProbe(engine);
      const accepted = clientsAccepted(context) - acceptedBefore;
      const connections = Math.max(accepted, sim.clientCount, probe.openSockets);
      worstConnections = Math.max(worstConnections, connections);
      if (accepted === 1 && sim.clientCount === 1 && probe.openSockets === 1 && probe.path === '/home') connectionsOk++;
      else console.log(`[${engine.name}] after "${cycle.name}": ${accepted} accepted, ${sim.clientCount} connected, ${probe.openSockets} open in the page, at ${probe.path}`);
      readings.push({ timers: probe.timers, listeners: probe.listeners, domNodes: probe.domNodes, webKb: engine.webProcessKb() });
    }
  }
  const worstReconnect = largest(reconnects);
  report.figure(engine.name, scenario, 'cycles back with exactly one connection, at /home', `${connectionsOk} of ${total} (most connections ${worstConnections})`, {
    bound: `all, ${bounds.restarts.connections} each`,
    ok: connectionsOk === total
  });
  report.figure(engine.name, scenario, 'return to configuration request, median / max', `${ms(median(reconnects))} / ${ms(worstReconnect)}`, {
    bound: `max ${ms(bounds.restarts.reconnectMs)}`,
    ok: worstReconnect <= bounds.restarts.reconnectMs
  });
  const growth = (pick: (reading: Reading) => number): number =>
    median(readings.slice(-3).map(pick)) - median(readings.slice(0, 3).map(pick));
  const grew = (label: string, pick: (reading: Reading) => number, bound: number, unit = '') => {
    const first = median(readings.slice(0, 3).map(pick));
    const last = median(readings.slice(-3).map(pick));
    report.figure(engine.name, scenario, `${label}, first → last cycles`, `${first.toFixed(0)} → ${last.toFixed(0)}${unit}`, {
      bound: `growth ≤ ${bound}${unit}`,
      ok: growth(pick) <= bound
    });
  };
  grew('live timers', (reading) => reading.timers, bounds.restarts.timerGrowth);
  grew('live listeners', (reading) => reading.listeners, bounds.restarts.listenerGrowth);
  grew('DOM nodes', (reading) => reading.domNodes, bounds.restarts.domNodeGrowth);
  grew('web process PSS', (reading) => reading.webKb / 1024, bounds.restarts.webMemoryGrowthMb, ' MB');
}

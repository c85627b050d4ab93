// Floods: the backend sends 1,000 messages a second (info texts, recording states, statistics, popups
// opening and closing, parts) while the operator presses the sidebar open and closed every two seconds.
// Each press is timed to the sidebar drawn (terminal-app: on the screen, Chromium: in the page); none may
// be lost, and each toggles the sidebar exactly once.
import { setTimeout as delay } from 'node:timers/promises';
import { bounds } from './bounds.ts';
import { roundTrip, type EngineContext } from './context.ts';
import { installProbe, layoutOf } from './engines.ts';
import { uncaughtErrors } from './hostileFrames.ts';
import { largest, median, ms, percentile } from './report.ts';

const TICK_MS = 10;
/** Popups open and close in the first half of every period; the press comes in the second, as a popup covers the page. */
const PERIOD_MS = 2000;

export async function floods(context: EngineContext): Promise<void> {
  const { engine, sim, report, form } = context;
  const scenario = 'floods';
  const seconds = form === 'full' ? 60 : 10;
  await installProbe(engine);
  await roundTrip(context, 'vor der Flut');
  const log = engine.log.window();
  let sent = 0;
  const perTick = (bounds.floods.messagesPerSecond * TICK_MS) / 1000;
  const startedAt = performance.now();
  const flood = setInterval(() => {
    const elapsed = performance.now() - startedAt;
    const phase = elapsed % PERIOD_MS;
    const due = Math.floor((elapsed / 1000) * bounds.floods.messagesPerSecond) - sent;
    for (let i = 0; i < Math.min(due, perTick * 5); i++) {
      const n = sent + i;
      if (n % 250 === 0) sim.sendPart({ defectRate: 0.5 });
      else if (n % 100 === 0 && phase < 300) sim.push('popup', { message: `<p>Hinweis ${n}</p>`, is_modal: false });
      else if (n % 100 === 50 && phase < 600) sim.push('close_popup', null);
      else if (n % 3 === 0) sim.push('info_text', { text: `Flut ${n}` });
      else if (n % 3 === 1) sim.push('recording_state', { modus: 'default', state: 'recording', message: `Teil ${n} wird aufgenommen` });
      else sim.push('pie_chart_part', { labels: n % 2 ? ['scratch'] : ['dent', 'scratch'] });
    }
    sent += Math.min(due, perTick * 5);
  }, TICK_MS);
  const times: number[] = [];
  let lost = 0;
  let wrongState = 0;
  try {
    for (let period = 0; (period + 1) * PERIOD_MS <= seconds * 1000; period++) {
      const pressAt = startedAt + period * PERIOD_MS + PERIOD_MS * 0.55;
      await delay(Math.max(0, pressAt - performance.now()));
      sim.push('close_popup', null);
      const wasOpen = (await layoutOf(engine)).open;
      const time = await engine.pressSidebar(bounds.floods.pressLostAfterMs);
      if (time === null) lost++;
      else times.push(time);
      if ((await layoutOf(engine)).open === wasOpen) wrongState++;
    }
  } finally {
    clearInterval(flood);
  }
  const floodSeconds = (performance.now() - startedAt) / 1000;
  sim.push('close_popup', null);
  if ((await layoutOf(engine)).open) await engine.pressSidebar(bounds.floods.pressLostAfterMs);
  await roundTrip(context, 'nach der Flut', 30_000);
  const presses = times.length + lost;
  report.figure(engine.name, scenario, 'messages sent', `${sent} in ${floodSeconds.toFixed(0)} s (${(sent / floodSeconds).toFixed(0)}/s)`, {
    bound: `≥ ${bounds.floods.messagesPerSecond * 0.95}/s`,
    ok: sent / floodSeconds >= bounds.floods.messagesPerSecond * 0.95
  });
  report.figure(
    engine.name,
    scenario,
    'press to sidebar drawn (terminal-app: X press to the first changed pixel; Chromium: pointerdown to the frame after the change), median / p95 / max',
    times.length ? `${ms(median(times))} / ${ms(percentile(times, 0.95))} / ${ms(largest(times))}` : '-'
  );
  report.figure(engine.name, scenario, 'presses lost (nothing drawn within the bound) or toggling wrongly', `${lost + wrongState} of ${presses}`, {
    bound: `${bounds.floods.lostPresses} (within ${ms(bounds.floods.pressLostAfterMs)})`,
    ok: lost + wrongState <= bounds.floods.lostPresses && presses > 0
  });
  const errors = await uncaughtErrors(engine, log);
  log.close();
  report.figure(engine.name, scenario, 'uncaught errors', String(errors.count), { bound: '0', ok: errors.count === 0 });
}

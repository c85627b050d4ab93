// Hostile frames: a seeded stream of frames no backend should send, interleaved with valid messages.
// Afterwards the next defective part is drawn right within its bound and a press is answered; neither
// engine reports an uncaught error, and the page keeps its log lines short.
import type { Simulator } from '../../sim/src/index.ts';
import { waitFor } from '../host/harness.ts';
import { bounds } from './bounds.ts';
import { roundTrip, type EngineContext } from './context.ts';
import { installProbe, readProbe, type Engine } from './engines.ts';
import { hostileFrame } from './fuzzer.ts';
import type { LogWindow } from './logTally.ts';
import { ms } from './report.ts';

/** Function body template: whether the chosen part (one defective cell with three outlines, the alias in the summary) is on screen. */
const partDrawn = (alias: string) => `
const cells = [...document.querySelectorAll('.cell')];
const defect = cells.filter((cell) => cell.dataset.verdict === 'defect');
const outlines = defect.flatMap((cell) => [...cell.querySelectorAll('polygon')]).filter((polygon) => (polygon.getAttribute('points') ?? '').split(' ').length >= 3);
const summary = [...document.querySelectorAll('.summary .badge')].map((badge) => badge.textContent.trim());
return cells.length >= 2 && defect.length === 1 && outlines.length === 3 && cells.every((cell) => cell.querySelector('.picture')) && summary.includes(${JSON.stringify(alias)});`;

/** Function body: what the grid and the summary show, for the log when the chosen part is not drawn. */
const ON_SCREEN = `
return { path: location.pathname, cells: [...document.querySelectorAll('.cell')].map((cell) => ({ verdict: cell.dataset.verdict, outlines: cell.querySelectorAll('polygon').length, picture: !!cell.querySelector('.picture') })),
  summary: [...document.querySelectorAll('.summary .badge')].map((badge) => badge.textContent.trim()), dialogs: document.querySelectorAll('[role="dialog"]').length, main: (document.querySelector('main')?.textContent ?? '').slice(0, 200).replace(/[^\x20-\x7e\u00a0-\ud7ff\ue000-\ufffd]/g, '?') };`;

/** Sends a part of two cameras whose first image has three outlines of a class named `alias`. */
function sendChosenPart(sim: Simulator, alias: string): void {
  const square = (x: number, y: number) => [{ x, y }, { x: x + 300, y }, { x: x + 300, y: y + 200 }, { x, y: y + 200 }];
  sim.sendPart({
    perspectives: [
      { perspective: 0, annotations: [0, 1, 2].map((i) => ({ label: 'reliability-mark', label_alias: alias, coordinates: square(200 + 400 * i, 300) })) },
      { perspective: 1, annotations: [] }
    ]
  });
}

/** Uncaught errors that the engine reported since `log` opened: the probe's and what the engine logged of them. */
export async function uncaughtErrors(engine: Engine, log: LogWindow): Promise<{ count: number; examples: string[] }> {
  const probe = await readProbe(engine);
  return { count: probe.errors.length + log.uncaught.count, examples: [...probe.errors, ...log.uncaught.examples] };
}

export async function hostileFrames(context: EngineContext): Promise<void> {
  const { engine, sim, report, form, random } = context;
  const scenario = 'hostile frames';
  const total = form === 'full' ? 30_000 : 1000;
  const batch = form === 'full' ? 200 : 100;
  await installProbe(engine);
  await roundTrip(context, 'vor dem Störfeuer');
  // The same part once before: its pictures are then encoded, and the figure after the stream is the
  // terminal's, not the simulator's encoder's.
  const warmAlias = `Prüfmarke ${random.int(1000, 9999)}`;
  sendChosenPart(sim, warmAlias);
  await waitFor('the chosen part to be drawn before the stream', 30_000, () => engine.evaluate<boolean>(partDrawn(warmAlias)), 50);
  const log = engine.log.window();
  const kinds = new Map<string, number>();
  const startedAt = performance.now();
  for (let sent = 0; sent < total; sent += batch) {
    for (let i = 0; i < batch; i++) {
      const frame = hostileFrame(random);
      kinds.set(frame.kind, (kinds.get(frame.kind) ?? 0) + 1);
      sim.pushRaw(frame.data);
      if (i % 25 === 0) {
        const valid = random.int(0, 2);
        if (valid === 0) sim.sendPart({ defectRate: 0.5 });
        else if (valid === 1) sim.station.setRecordingState('default', { state: 'recording', message: `Teil ${sent + i}` });
        else sim.push('pie_chart_part', { labels: ['scratch'] });
      }
    }
    // Every batch is handled before the next: the stream never outruns the page.
    await roundTrip(context, `Störfeuer ${sent + batch}`, 30_000);
  }
  const streamSeconds = (performance.now() - startedAt) / 1000;
  console.log(`[${engine.name}] ${total} hostile frames in ${streamSeconds.toFixed(0)} s: ${[...kinds].map(([kind, count]) => `${kind} ${count}`).join(', ')}`);
  // What a station sends after such a stream would be whatever it sends next: its configuration, its state.
  sim.push('config', sim.station.configRecord());
  sim.push('close_popup', null);
  sim.station.setRecordingState('default', { state: 'ready', message: 'Bereit.' });
  await roundTrip(context, 'nach dem Störfeuer');

  const alias = `Prüfmarke ${random.int(10_000, 99_999)}`;
  const sentAt = performance.now();
  sendChosenPart(sim, alias);
  const drawnMs = await waitFor('the chosen part to be drawn', bounds.hostileFrames.partDrawnMs * 5, async () => ((await engine.evaluate<boolean>(partDrawn(alias))) ? performance.now() - sentAt : null), 20).catch(() => null);
  if (drawnMs === null) console.log(`[${engine.name}] on screen instead: ${JSON.stringify(await engine.evaluate(ON_SCREEN))}`);
  report.figure(engine.name, scenario, `frames sent (${batch} per round trip)`, `${total} in ${streamSeconds.toFixed(0)} s`);
  report.figure(engine.name, scenario, 'next defective part drawn right after', drawnMs === null ? 'never' : ms(drawnMs), {
    bound: `≤ ${ms(bounds.hostileFrames.partDrawnMs)}`,
    ok: drawnMs !== null && drawnMs <= bounds.hostileFrames.partDrawnMs
  });
  const opened = await engine.pressSidebar(bounds.hostileFrames.pressAnsweredMs);
  const closed = opened === null ? null : await engine.pressSidebar(bounds.hostileFrames.pressAnsweredMs);
  report.figure(engine.name, scenario, 'press answered (sidebar open, then closed)', opened === null ? 'no' : `${ms(opened)}, ${closed === null ? 'close not answered' : ms(closed)}`, {
    bound: `≤ ${ms(bounds.hostileFrames.pressAnsweredMs)}`,
    ok: opened !== null && closed !== null
  });
  const errors = await uncaughtErrors(engine, log);
  log.close();
  for (const error of errors.examples.slice(0, 5)) console.log(`[${engine.name}] uncaught: ${error}`);
  report.figure(engine.name, scenario, 'uncaught errors', String(errors.count), { bound: String(bounds.hostileFrames.uncaughtErrors), ok: errors.count <= bounds.hostileFrames.uncaughtErrors });
  const longest = log.longest.length;
  if (longest > bounds.hostileFrames.logLineChars) console.log(`[${engine.name}] longest log line begins: ${log.longest.slice(0, 300)}`);
  report.figure(engine.name, scenario, 'log lines during the stream, longest', `${log.lines}, ${longest} characters`, {
    bound: `≤ ${bounds.hostileFrames.logLineChars} characters`,
    ok: longest <= bounds.hostileFrames.logLineChars
  });
}

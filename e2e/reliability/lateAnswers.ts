// Late, double and wrong answers for every request the UI gives a time-out: the operator's action in the
// page, the station answering after the time-out, twice, or not at all but with another request's answer
// and error. Each time the time-out fires where the UI has one, nothing hangs (the next case starts from
// the state this one left), the UI ends where the station is, and no action sends more than one request.
import { setTimeout as delay } from 'node:timers/promises';
import { requestTimeouts, type ClientMessageType } from '../../ui/link/protocol.ts';
import type { Simulator } from '../../sim/src/index.ts';
import { waitFor } from '../host/harness.ts';
import { bounds } from './bounds.ts';
import { roundTrip, type EngineContext } from './context.ts';
import { installProbe } from './engines.ts';
import { uncaughtErrors } from './hostileFrames.ts';
import { ms } from './report.ts';

/** Page helpers every action and reading below uses: a button by its text or label, a field filled as by typing. */
const HELPERS = `
const button = (text, scope = document) => [...scope.querySelectorAll('button')].find((candidate) => candidate.textContent.trim() === text || candidate.getAttribute('aria-label') === text);
const press = (text, scope) => { const found = button(text, scope); if (!found) throw new Error('no button ' + text); found.click(); };
const openSidebar = () => { if (!document.querySelector('.dimmer')) press('Toggle sidebar'); };
const locked = () => (document.querySelector('footer')?.textContent ?? '').includes('Nur Ansicht');
`;

type Kind = 'late' | 'double' | 'wrong';

type RequestCase = {
  type: ClientMessageType;
  /** Brings the station and the page to where the operator can make the request. */
  prepare: (context: EngineContext) => Promise<void>;
  /** Function body: the operator's action (after HELPERS). */
  act: string;
  /** How the UI shows that its time-out fired: a log line, or a function body that is true then. */
  timedOut: RegExp | string | null;
  /** Function body: what the UI shows of the request's effect; compared with `station`. */
  shows: string;
  station: (sim: Simulator) => unknown;
  /** The answer a station sends, for the double case. */
  answer: (sim: Simulator) => [string, unknown];
  /** Another request's answer and error, for the wrong case. */
  other: ClientMessageType;
};

const lockStation = async (context: EngineContext) => {
  context.sim.station.state.locked = true;
  context.sim.station.state.lockHolder = null;
  context.sim.push('lock', null);
  await waitFor('the UI to show the station locked', 10_000, () => context.engine.evaluate<boolean>(`${HELPERS} return locked();`));
};

const cases: RequestCase[] = [
  {
    type: 'unlock',
    prepare: lockStation,
    act: `press('Unlock', document.querySelector('footer'));`,
    timedOut: `return document.querySelector('[role="dialog"] [role="alert"]')?.textContent.trim() === 'Entsperren fehlgeschlagen';`,
    shows: `${HELPERS} return locked();`,
    station: (sim) => sim.station.state.locked,
    answer: () => ['unlock', null],
    other: 'lock'
  },
  {
    type: 'lock',
    prepare: async (context) => {
      context.sim.station.state.locked = false;
      context.sim.push('unlock', null);
      await waitFor('the UI to show the station unlocked', 10_000, async () => !(await context.engine.evaluate<boolean>(`${HELPERS} return locked();`)));
    },
    act: `openSidebar(); setTimeout(() => press('Sperren'), 400);`,
    timedOut: /Failed to lock: timeout/,
    shows: `${HELPERS} return locked();`,
    station: (sim) => sim.station.state.locked,
    answer: () => ['lock', null],
    other: 'unlock'
  },
  {
    type: 'toggle_output_handler',
    prepare: async (context) => {
      context.sim.station.state.locked = false;
      context.sim.push('unlock', null);
      await delay(300);
    },
    act: `openSidebar(); setTimeout(() => document.querySelector('aside [role="switch"]').click(), 400);`,
    // The switch only follows the station's answer; it has nothing to show for a time-out.
    timedOut: null,
    shows: `${HELPERS} openSidebar(); const item = document.querySelector('aside [role="switch"]'); return item ? item.getAttribute('aria-checked') === 'true' : 'no switch';`,
    station: (sim) => sim.station.state.outputHandlerEnabled,
    answer: (sim) => ['toggle_output_handler', { is_output_handler_enabled: sim.station.state.outputHandlerEnabled }],
    other: 'lock'
  },
  {
    type: 'confirm_loop_setup_error',
    prepare: async (context) => {
      context.sim.station.setRecordingState('default', { state: 'setup_error', message: '<p>Kamera 2 ist nicht angeschlossen</p>' });
      await waitFor('the setup error dialog', 10_000, () => context.engine.evaluate<boolean>(`${HELPERS} return !!button('BESTÄTIGEN', document.querySelector('[role="dialog"]') ?? document);`));
    },
    act: `press('BESTÄTIGEN', document.querySelector('[role="dialog"]'));`,
    timedOut: /Failed to confirm loop setup error: timeout/,
    shows: `return [...document.querySelectorAll('[role="dialog"]')].some((dialog) => dialog.textContent.includes('Kamera 2 ist nicht angeschlossen'));`,
    station: (sim) => sim.station.state.recording.default.state === 'setup_error',
    answer: () => ['confirm_loop_setup_error', null],
    other: 'user_input'
  }
];

/** The unlock dialog's password, typed as the operator would, then confirmed. */
const typePassword = (password: string) => `
const field = document.querySelector('#password-input');
field.value = ${JSON.stringify(password)};
field.dispatchEvent(new Event('input', { bubbles: true }));
press('BESTÄTIGEN', field.closest('[role="dialog"]'));`;

export async function lateAnswers(context: EngineContext): Promise<void> {
  const { engine, sim, report } = context;
  const scenario = 'late / double / wrong answers';
  await installProbe(engine);
  await roundTrip(context, 'vor den Antworten');
  const firstLine = engine.logLines().length;
  for (const request of cases) {
    const timeoutMs = requestTimeouts[request.type as keyof typeof requestTimeouts];
    // The short form keeps the late answer, whose time-out path every request has.
    for (const kind of (context.form === 'full' ? ['late', 'double', 'wrong'] : ['late']) as Kind[]) {
      const label = `${request.type}, ${kind}`;
      await request.prepare(context);
      if (kind === 'late') sim.answer(request.type, { delayMs: timeoutMs + 1000 }, { times: 1 });
      if (kind === 'wrong') sim.answer(request.type, 'silent', { times: 1 });
      const sentBefore = sim.messages(request.type).length;
      const logFrom = engine.logLines().length;
      await engine.evaluate(`${HELPERS} ${request.act}`);
      if (request.type === 'unlock') {
        await waitFor('the password field', 5000, () => engine.evaluate<boolean>('return !!document.querySelector("#password-input");'));
        await engine.evaluate(`${HELPERS} ${typePassword(context.password)}`);
      }
      const sent = await waitFor(`the ${request.type} request`, 5000, () => sim.messages(request.type).at(sentBefore), 5);
      if (kind === 'double') {
        await delay(200);
        sim.push(...request.answer(sim));
      } else if (kind === 'wrong') {
        sim.push('error', { event: request.other, error: 'gilt einer anderen Anfrage' });
        sim.push(request.other, null);
      }
      let firedMs: number | null = null;
      if (kind !== 'double' && request.timedOut !== null) {
        const timedOut = request.timedOut;
        firedMs = await waitFor(`the ${request.type} time-out`, timeoutMs + bounds.lateAnswers.timeoutSlackMs, async () => {
          const fired = typeof timedOut === 'string' ? await engine.evaluate<boolean>(timedOut) : engine.logLines().slice(logFrom).some((line) => timedOut.test(line));
          return fired ? Date.now() - sent.at : null;
        }, 20).catch(() => null);
      }
      // Past the late answer, so that the UI has had everything the station sends.
      await delay(kind === 'late' ? Math.max(0, timeoutMs + 1500 - (Date.now() - sent.at)) : 800);
      if (request.type === 'unlock') await engine.evaluate(`${HELPERS} const dialog = document.querySelector('#password-input')?.closest('[role="dialog"]'); if (dialog) press('ABBRECHEN', dialog);`);
      const shown = await engine.evaluate<unknown>(request.shows);
      const atStation = request.station(sim);
      const requests = sim.messages(request.type).length - sentBefore;
      const timeoutOk = request.timedOut === null || kind === 'double' || (firedMs !== null && firedMs >= timeoutMs - 100);
      report.figure(engine.name, scenario, label, `${firedMs === null ? (kind === 'double' || request.timedOut === null ? 'no time-out shown' : 'time-out never shown') : `time-out after ${ms(firedMs)}`}; ${requests} request(s); UI ${JSON.stringify(shown)}, station ${JSON.stringify(atStation)}`, {
        bound: `time-out at ${ms(timeoutMs)} (+${ms(bounds.lateAnswers.timeoutSlackMs)}); 1 request; UI as the station`,
        ok: timeoutOk && requests === 1 && JSON.stringify(shown) === JSON.stringify(atStation)
      });
      sim.clearAnswers(request.type);
      await engine.evaluate(`if (document.querySelector('.dimmer')) document.querySelector('.dimmer').click();`);
      await delay(400);
    }
  }
  sim.station.setRecordingState('default', { state: 'ready', message: 'Bereit.' });
  const errors = await uncaughtErrors(engine, firstLine);
  report.figure(engine.name, scenario, 'uncaught errors', String(errors.length), { bound: '0', ok: errors.length === 0 });
}

// Late, double and wrong answers for every request the UI gives a time-out: the operator's action in the
// page, the station answering after the time-out, twice, or not at all but with another request's answer
// and error. Each time the time-out fires where the UI has one, nothing hangs (the next case starts from
// the state this one left), the UI ends where the station is, and no action sends more than one request.
import { setTimeout as delay } from 'node:timers/promises';
import { requestTimeouts, type ClientMessageType } from '../../ui/link/protocol.ts';
import type { Answer, Simulator } from '../../sim/src/index.ts';
import { PRODUCT_TYPE_CHANGE_LIMIT_MS } from '../../ui/state/productTypeChangeStore.ts';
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
const dialogWith = (text) => [...document.querySelectorAll('[role="dialog"]')].find((dialog) => dialog.textContent.includes(text));
const setupError = () => dialogWith('Kamera 2 ist nicht angeschlossen');
`;

type Kind = 'late' | 'double' | 'wrong' | 'unfinished';

type RequestCase = {
  type: ClientMessageType;
  /** Brings the station and the page to where the operator can make the request. */
  prepare: (context: EngineContext) => Promise<void>;
  /** Function body: the operator's action (after HELPERS). */
  act: string | ((sim: Simulator) => string);
  /** How the UI shows that its time-out fired: a log line, or a function body that is true then. */
  timedOut: RegExp | string | null;
  /** Function body: what the UI shows of the request's effect; compared with `station`. */
  shows: string;
  station: (sim: Simulator, kind: Kind) => unknown;
  /** The answer a station sends, for the double case. */
  answer: (sim: Simulator) => [string, unknown];
  /** Another request's answer and error, for the wrong case. */
  other: ClientMessageType;
  /** An answer that starts the work and never finishes it, and how the UI shows that it stopped waiting. */
  unfinished?: { answer: Answer; released: RegExp; limitMs: number };
  /** Function body: leaves a dialog the case left open. */
  close?: string;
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
    shows: `return locked();`,
    station: (sim) => sim.station.state.locked,
    answer: () => ['unlock', null],
    other: 'lock',
    close: `const dialog = document.querySelector('#password-input')?.closest('[role="dialog"]'); if (dialog) press('ABBRECHEN', dialog);`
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
    shows: `return locked();`,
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
    shows: `openSidebar(); const item = document.querySelector('aside [role="switch"]'); return item ? item.getAttribute('aria-checked') === 'true' : 'no switch';`,
    station: (sim) => sim.station.state.outputHandlerEnabled,
    answer: (sim) => ['toggle_output_handler', { is_output_handler_enabled: sim.station.state.outputHandlerEnabled }],
    other: 'lock'
  },
  {
    type: 'product_type',
    prepare: async (context) => {
      context.sim.station.state.locked = false;
      context.sim.push('unlock', null);
      await waitFor('the product type selector enabled', 15_000, () =>
        context.engine.evaluate<boolean>(`return document.querySelector('header [aria-haspopup="listbox"]')?.disabled === false;`)
      );
    },
    act: (sim) => {
      const other = sim.station.state.productTypes.find((name) => name !== sim.station.state.currentProductType)!;
      return `document.querySelector('header [aria-haspopup="listbox"]').click();
        setTimeout(() => [...document.querySelectorAll('[role="option"]')].find((option) => option.textContent.trim() === ${JSON.stringify(other)}).click(), 300);`;
    },
    timedOut: /Product type change timed out/,
    shows: `return document.querySelector('header [aria-haspopup="listbox"]')?.textContent.trim();`,
    station: (sim) => sim.station.state.currentProductType,
    answer: (sim) => ['product_type', sim.station.state.changingProductType ?? sim.station.state.currentProductType],
    other: 'user_input',
    unfinished: { answer: { reply: { message: 'Produkttyp wird umgestellt' } }, released: /Product type change not finished within/, limitMs: PRODUCT_TYPE_CHANGE_LIMIT_MS }
  },
  {
    type: 'user_input',
    prepare: async (context) => {
      context.sim.station.state.locked = false;
      context.sim.push('unlock', null);
      await delay(300);
    },
    act: `press('Open metadata'); setTimeout(() => press('Übernehmen', dialogWith('Tags & Metadaten')), 400);`,
    timedOut: /Metadata submission timed out/,
    // The dialog stays open under its error when no answer came in time, although the station may have
    // taken the values (the next configuration shows them): it is closed only by an answer in time.
    shows: `return !!dialogWith('Tags & Metadaten');`,
    station: (_sim, kind) => kind !== 'double',
    answer: () => ['user_input', null],
    // Not "product_type": a product_type message that is no name starts a change, as a progress report does.
    other: 'confirm_loop_setup_error',
    close: `const dialog = dialogWith('Tags & Metadaten'); if (dialog) press('ABBRECHEN', dialog);`
  },
  {
    type: 'confirm_loop_setup_error',
    prepare: async (context) => {
      context.sim.station.setRecordingState('default', { state: 'setup_error', message: '<p>Kamera 2 ist nicht angeschlossen</p>' });
      await waitFor('the setup error dialog', 10_000, () => context.engine.evaluate<boolean>(`${HELPERS} return !!button('BESTÄTIGEN', setupError());`));
    },
    act: `press('BESTÄTIGEN', setupError());`,
    timedOut: /Failed to confirm loop setup error: timeout/,
    shows: `return !!setupError();`,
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
  const log = engine.log.window();
  for (const request of cases) {
    const timeoutMs = requestTimeouts[request.type as keyof typeof requestTimeouts];
    // The short form keeps the late answer, whose time-out path every request has.
    const kinds: Kind[] = context.form === 'full' ? ['late', 'double', 'wrong', ...(request.unfinished ? (['unfinished'] as const) : [])] : ['late'];
    for (const kind of kinds) {
      const label = `${request.type}, ${kind === 'unfinished' ? 'started and never finished' : kind}`;
      const limitMs = kind === 'unfinished' ? request.unfinished!.limitMs : timeoutMs;
      const timedOut = kind === 'unfinished' ? request.unfinished!.released : request.timedOut;
      await request.prepare(context);
      if (kind === 'late') sim.answer(request.type, { delayMs: timeoutMs + 1000 }, { times: 1 });
      if (kind === 'wrong') sim.answer(request.type, 'silent', { times: 1 });
      if (kind === 'unfinished') sim.answer(request.type, request.unfinished!.answer, { times: 1 });
      const sentBefore = sim.messages(request.type).length;
      const caseLog = engine.log.window(typeof timedOut === 'string' || timedOut === null ? [] : [timedOut]);
      await engine.evaluate(`${HELPERS} ${typeof request.act === 'string' ? request.act : request.act(sim)}`);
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
      if (kind !== 'double' && timedOut !== null) {
        firedMs = await waitFor(`the ${request.type} time-out`, limitMs + bounds.lateAnswers.timeoutSlackMs, async () => {
          const fired = typeof timedOut === 'string' ? await engine.evaluate<boolean>(timedOut) : caseLog.matching(timedOut).count > 0;
          return fired ? Date.now() - sent.at : null;
        }, 20).catch(() => null);
      }
      // Past the late answer and the work it starts, so that the UI has had everything the station sends.
      const work = request.type === 'product_type' ? sim.settings.productChangeMs : 0;
      await delay(kind === 'late' ? Math.max(0, timeoutMs + 1000 + work + 700 - (Date.now() - sent.at)) : 2000);
      const shown = await engine.evaluate<unknown>(`${HELPERS} ${request.shows}`);
      const atStation = request.station(sim, kind);
      if (request.close) await engine.evaluate(`${HELPERS} ${request.close}`);
      const requests = sim.messages(request.type).length - sentBefore;
      const timeoutOk = timedOut === null || kind === 'double' || (firedMs !== null && firedMs >= limitMs - 100);
      const asStation = JSON.stringify(shown) === JSON.stringify(atStation);
      const fired = firedMs === null ? (kind === 'double' || timedOut === null ? 'no time-out shown' : 'time-out never shown') : `time-out after ${ms(firedMs)}`;
      report.figure(engine.name, scenario, label, `${fired}; ${requests} request(s); UI ${JSON.stringify(shown)}, station ${JSON.stringify(atStation)}`, {
        bound: `time-out at ${ms(limitMs)} (+${ms(bounds.lateAnswers.timeoutSlackMs)}); 1 request; UI as the station`,
        ok: timeoutOk && requests === 1 && asStation
      });
      caseLog.close();
      sim.clearAnswers(request.type);
      await engine.evaluate(`if (document.querySelector('.dimmer')) document.querySelector('.dimmer').click();`);
      await delay(400);
    }
  }
  sim.station.setRecordingState('default', { state: 'ready', message: 'Bereit.' });
  const errors = await uncaughtErrors(engine, log);
  log.close();
  report.figure(engine.name, scenario, 'uncaught errors', String(errors.count), { bound: '0', ok: errors.count === 0 });
}

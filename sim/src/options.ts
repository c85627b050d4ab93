import type { ConfigRecord, UiModus } from '../../ui/link/protocol.ts';
import { parseAnswerRule } from './answers.ts';
import { controlHelp } from './control.ts';
import {
  DEFAULT_PASSWORD,
  defaultSettings,
  eventNames,
  type EventName,
  type PieChartKind,
  type SimulatorSettings,
  type StationMode,
  type UpdateOutcome
} from './settings.ts';

export class UsageError extends Error {}

/** Environment variable that may carry the unlock password, so that it stays out of process lists. */
export const PASSWORD_ENV = 'SIM_UNLOCK_PASSWORD';

interface OptionSpec {
  flag: string;
  arg?: string;
  help: string;
  apply(settings: SimulatorSettings, value: string): void;
}

function choice<T extends string>(flag: string, allowed: readonly T[], value: string): T {
  if (!(allowed as readonly string[]).includes(value)) throw new UsageError(`${flag} must be one of ${allowed.join(', ')} (got "${value}")`);
  return value as T;
}

function number(flag: string, value: string, min: number, max: number, integer = false): number {
  const parsed = Number(value);
  if (value.trim() === '' || !Number.isFinite(parsed) || parsed < min || parsed > max || (integer && !Number.isInteger(parsed))) {
    throw new UsageError(`${flag} must be ${integer ? 'a whole number' : 'a number'} from ${min} to ${max} (got "${value}")`);
  }
  return parsed;
}

const seconds = (flag: string, value: string): number => Math.round(number(flag, value, 0, 3600) * 1000);
const port = (flag: string, value: string, min = 1): number => number(flag, value, min, 65535, true);

const options: OptionSpec[] = [
  { flag: '--port', arg: 'N', help: 'WebSocket port; 0 picks a free one (default 8888)', apply: (s, v) => (s.port = port('--port', v, 0)) },
  { flag: '--image-port', arg: 'N', help: 'image server port, announced as image_port; 0 picks a free one (default 8889)', apply: (s, v) => (s.imagePort = port('--image-port', v, 0)) },
  { flag: '--mode', arg: 'MODE', help: 'operating mode: default (stations with serial numbers), endless, conveyor (default default)', apply: (s, v) => (s.mode = choice<StationMode>('--mode', ['default', 'endless', 'conveyor'], v)) },
  { flag: '--ui-modus', arg: 'MODUS', help: 'content in endless and conveyor mode: Images, PieChart, Placeholder (default Images)', apply: (s, v) => (s.uiModus = choice<UiModus>('--ui-modus', ['Images', 'PieChart', 'Placeholder'], v)) },
  { flag: '--pie-chart', arg: 'KIND', help: 'statistics windows: parts (last 10/50/100 parts), time (5 min to 8 h), none (default parts)', apply: (s, v) => (s.pieChart = v === 'none' ? null : choice<PieChartKind>('--pie-chart', ['parts', 'time'], v)) },
  { flag: '--password', arg: 'TEXT', help: `unlock password; "" needs none (default "${DEFAULT_PASSWORD}", or $${PASSWORD_ENV})`, apply: (s, v) => (s.password = v) },
  { flag: '--locked', help: 'start locked', apply: (s) => (s.locked = true) },
  { flag: '--rate', arg: 'N', help: 'parts per minute, kept in every mode: each part begins one part time after the one before (default 4, at most 600)', apply: (s, v) => (s.rate = number('--rate', v, 0.1, 600)) },
  { flag: '--cameras', arg: 'N', help: 'cameras, i.e. perspectives, in every mode; in the default mode the stations share them (default 4)', apply: (s, v) => (s.cameras = number('--cameras', v, 1, 16, true)) },
  { flag: '--stations', arg: 'N', help: 'stations of the default mode; with more stations than cameras a camera has a slot per station (default 4)', apply: (s, v) => (s.stations = number('--stations', v, 1, 32, true)) },
  {
    flag: '--image-size',
    arg: 'WxH',
    help: 'camera resolution (default 2448x2048)',
    apply: (s, v) => {
      const match = /^(\d+)x(\d+)$/.exec(v);
      if (!match) throw new UsageError(`--image-size must look like 2448x2048 (got "${v}")`);
      s.imageSize = { width: number('--image-size', match[1], 16, 8192, true), height: number('--image-size', match[2], 16, 8192, true) };
    }
  },
  { flag: '--defect-rate', arg: 'P', help: 'share of defective parts, 0 to 1 (default 0.3)', apply: (s, v) => (s.defectRate = number('--defect-rate', v, 0, 1)) },
  { flag: '--annotations', arg: 'N', help: 'outlines per defective image, drawn where they say (default 0: one or two defects of the part\'s own shapes)', apply: (s, v) => (s.annotations = number('--annotations', v, 0, 200, true)) },
  { flag: '--outline-points', arg: 'N', help: 'points of each of those outlines (default 40)', apply: (s, v) => (s.outlinePoints = number('--outline-points', v, 3, 2000, true)) },
  { flag: '--looks', arg: 'N', help: 'encode N looks per camera at start (one without defects) and reuse them, for line-rate load (default 0: encode on demand)', apply: (s, v) => (s.looks = number('--looks', v, 2, 16, true)) },
  { flag: '--inputs', help: 'offer metadata fields of every type (text, dropdown, switch, int, date, datetime, multiselect)', apply: (s) => (s.inputs = true) },
  { flag: '--hands-free', help: 'hands-free mode (use_hands_free_mode)', apply: (s) => (s.handsFree = true) },
  { flag: '--language', arg: 'LANG', help: 'de: the UI\'s own German texts; en: English ui_texts and locale (default de)', apply: (s, v) => (s.language = choice('--language', ['de', 'en'] as const, v)) },
  {
    flag: '--events',
    arg: 'LIST',
    help: `comma-separated events mixed into autoplay, or "all" (default none): ${eventNames.join(', ')}`,
    apply: (s, v) => {
      s.events = v === 'all' ? [...eventNames] : v.split(',').map((name) => choice<EventName>('--events', eventNames, name.trim()));
    }
  },
  { flag: '--event-interval', arg: 'S', help: 'seconds between two events (default 30)', apply: (s, v) => (s.eventIntervalMs = Math.max(1000, seconds('--event-interval', v))) },
  { flag: '--has-updates', help: 'report an update as available', apply: (s) => (s.hasUpdates = true) },
  { flag: '--update-outcome', arg: 'HOW', help: 'how "update" ends: restart (drop, return with new stamps; the default), success, error, unchanged (drop, return with old stamps)', apply: (s, v) => (s.updateOutcome = choice<UpdateOutcome>('--update-outcome', ['restart', 'success', 'error', 'unchanged'], v)) },
  { flag: '--restart-downtime', arg: 'S', help: 'seconds down for restart_application (default 3)', apply: (s, v) => (s.restartDowntimeMs = seconds('--restart-downtime', v)) },
  { flag: '--update-downtime', arg: 'S', help: 'seconds down while updating (default 5)', apply: (s, v) => (s.updateDowntimeMs = seconds('--update-downtime', v)) },
  { flag: '--pc-downtime', arg: 'S', help: 'seconds down for restart_pc (default 10)', apply: (s, v) => (s.pcDowntimeMs = seconds('--pc-downtime', v)) },
  { flag: '--product-change', arg: 'S', help: 'seconds a product type change takes (default 1.5)', apply: (s, v) => (s.productChangeMs = seconds('--product-change', v)) },
  { flag: '--popup-close', arg: 'S', help: 'seconds until the station closes a modal popup event (default 8)', apply: (s, v) => (s.popupCloseMs = seconds('--popup-close', v)) },
  { flag: '--notice', arg: 'S', help: 'seconds an info text, offline or screen lock event lasts (default 15)', apply: (s, v) => (s.noticeMs = seconds('--notice', v)) },
  { flag: '--station-error', arg: 'S', help: 'seconds a station error event lasts (default 6)', apply: (s, v) => (s.stationErrorMs = seconds('--station-error', v)) },
  { flag: '--control-port', arg: 'N', help: 'take control commands on this loopback TCP port, one per line (0 picks a free one; see below)', apply: (s, v) => (s.controlPort = port('--control-port', v, 0)) },
  { flag: '--control-stdin', help: 'take control commands from standard input', apply: () => undefined },
  { flag: '--no-ready', help: 'do not send "ready" when a client connects', apply: (s) => (s.sendReady = false) },
  { flag: '--no-autoplay', help: 'only answer requests; send no parts, states or events', apply: (s) => (s.autoplay = false) },
  { flag: '--seed', arg: 'N', help: 'seed of the random parts, to replay a run (default: taken from the clock)', apply: (s, v) => (s.seed = number('--seed', v, 0, 2 ** 32 - 1, true)) },
  {
    flag: '--set',
    arg: 'FIELD=JSON',
    help: 'lay a configuration field over the station\'s own, e.g. --set is_inferred_product_type=true (repeatable)',
    apply: (s, v) => {
      const at = v.indexOf('=');
      if (at <= 0) throw new UsageError(`--set needs FIELD=JSON (got "${v}")`);
      try {
        s.overrides = { ...s.overrides, [v.slice(0, at)]: JSON.parse(v.slice(at + 1)) } as Partial<ConfigRecord>;
      } catch {
        throw new UsageError(`--set ${v.slice(0, at)}: the value is not JSON`);
      }
    }
  },
  {
    flag: '--answer',
    arg: 'TYPE=ANSWER',
    help: 'answer requests of TYPE as scripted (repeatable): normal, silent, delay:S, error:TEXT (a code or a text), code:N (a numeric code), reply:JSON (that payload in a message of TYPE); a trailing *N: only the next N requests, e.g. --answer unlock=error:UNLOCK_PASSWORD_INCORRECT*1',
    apply: (s, v) => {
      try {
        s.answers = [...s.answers, parseAnswerRule(v)];
      } catch (error) {
        throw new UsageError(`--answer: ${(error as Error).message}`);
      }
    }
  },
  { flag: '--quiet', help: 'log only the station\'s own events, not every message', apply: (s) => (s.logMessages = false) },
  { flag: '--help', help: 'show this text', apply: () => undefined }
];

export function helpText(): string {
  const rows = options.map((option) => [`${option.flag}${option.arg ? ` ${option.arg}` : ''}`, option.help]);
  const width = Math.max(...rows.map(([left]) => left.length)) + 2;
  return [
    'Quorin AI station simulator: an inspection backend on ws://localhost:8888 with its image server.',
    '',
    'Usage: npm run start --workspace sim -- [options]   (from the repository root)',
    '',
    ...rows.map(([left, right]) => `  ${left.padEnd(width)}${right}`),
    '',
    controlHelp,
    ''
  ].join('\n');
}

/** Settings of a command-line run: autoplay on unless `--no-autoplay`. */
export function parseArgs(args: readonly string[], env: NodeJS.ProcessEnv = {}): { settings: SimulatorSettings; help: boolean; controlStdin: boolean } {
  const settings = { ...defaultSettings(), autoplay: true };
  if (env[PASSWORD_ENV] !== undefined) settings.password = env[PASSWORD_ENV];
  let help = false;
  let controlStdin = false;
  for (let i = 0; i < args.length; i++) {
    const flag = args[i];
    const option = options.find((candidate) => candidate.flag === flag);
    if (!option) throw new UsageError(`unknown option "${flag}"`);
    if (flag === '--help') help = true;
    if (flag === '--control-stdin') controlStdin = true;
    let value = '';
    if (option.arg) {
      if (i + 1 >= args.length) throw new UsageError(`${flag} needs a value (${option.arg})`);
      value = args[++i];
    }
    option.apply(settings, value);
  }
  return { settings, help, controlStdin };
}

import { createServer, type Socket } from 'node:net';
import type { Readable, Writable } from 'node:stream';
import type { PopupRecord, RecordingModus } from '../../ui/link/protocol.ts';
import { parseAnswerRule } from './answers.ts';
import type { PartChoice } from './feed.ts';
import type { Simulator } from './simulator.ts';

/** A control line longer than this is refused rather than kept (a part with many outlines fits easily). */
const MAX_LINE_CHARS = 1024 * 1024;

export const controlHelp = [
  'Control commands, one per line; each is answered "ok" (with a result) or "error: <reason>":',
  '  push TYPE [JSON]              send any message to every client',
  '  state MODUS STATE [MESSAGE]   set a recording state (MODUS default, endless or conveyor)',
  '  popup JSON | popup close      show a popup record ({"message": "...", "is_modal": true}) or close it',
  '  error-page JSON               show an error page ({"title": "...", "message": "...", "code": "E1"})',
  '  info-text TEXT | info-text none',
  '  online true|false             the station\'s cloud connection',
  '  screen-lock true|false',
  '  part [JSON]                   publish a part now; JSON as sendPart: {"perspectives": [{"perspective": 0,',
  '                                "annotations": [{"label": "dent", "coordinates": [{"x": 1, "y": 2}, ...]}]}]}',
  '  answer TYPE=ANSWER[*N]        script answers as --answer; "answer clear [TYPE]" goes back to the station\'s',
  '  drop | restore                stop listening (clients dropped, connections refused) | listen again',
  '  restart [SECONDS]             go down and come back as a restarted station (new server_started_at)',
  '  play | pause                  start or stop autoplay',
  '  help'
].join('\n');

class CommandError extends Error {}

function json(text: string, what: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new CommandError(`${what} is not JSON`);
  }
}

function flag(text: string): boolean {
  if (text !== 'true' && text !== 'false') throw new CommandError(`expected true or false (got "${text}")`);
  return text === 'true';
}

/** Splits off the first word: the command, or the command's first argument. */
function word(text: string): [string, string] {
  const trimmed = text.trim();
  const space = trimmed.search(/\s/);
  return space < 0 ? [trimmed, ''] : [trimmed.slice(0, space), trimmed.slice(space + 1).trim()];
}

const modi: readonly RecordingModus[] = ['default', 'endless', 'conveyor'];

/** Runs one control command against a running simulator; the answer line says how it went. */
export async function runCommand(sim: Simulator, line: string): Promise<string> {
  const [command, rest] = word(line);
  try {
    const result = await execute(sim, command, rest);
    return typeof result === 'string' ? `ok ${result}` : 'ok';
  } catch (error) {
    return `error: ${error instanceof Error ? error.message : String(error)}`;
  }
}

async function execute(sim: Simulator, command: string, rest: string): Promise<string | void> {
  const station = sim.station;
  switch (command) {
    case 'push': {
      const [type, payload] = word(rest);
      if (type === '') throw new CommandError('push needs a message type');
      sim.push(type, payload === '' ? null : json(payload, 'the payload'));
      return;
    }
    case 'state': {
      const [modus, afterModus] = word(rest);
      const [state, message] = word(afterModus);
      if (!modi.includes(modus as RecordingModus)) throw new CommandError(`MODUS must be one of ${modi.join(', ')}`);
      if (state === '') throw new CommandError('state needs a state name');
      station.setRecordingState(modus as RecordingModus, { state, message: message === '' ? null : message });
      return;
    }
    case 'popup':
      if (rest === 'close') return station.showPopup(null);
      return station.showPopup(json(rest, 'the popup') as PopupRecord);
    case 'error-page':
      return station.showErrorPage(json(rest, 'the error page') as never);
    case 'info-text':
      return station.setInfoText(rest === 'none' || rest === '' ? null : rest);
    case 'online':
      return station.setOnline(flag(rest));
    case 'screen-lock':
      return station.setScreenLocked(flag(rest));
    case 'part':
      return sim.sendPart(rest === '' ? {} : (json(rest, 'the part') as PartChoice)).serialNumber;
    case 'answer': {
      const [first, type] = word(rest);
      if (first === 'clear') return sim.clearAnswers(type === '' ? undefined : type);
      const rule = parseAnswerRule(rest);
      return sim.answer(rule.type, rule.answer, rule.times === null ? {} : { times: rule.times });
    }
    case 'drop':
      return sim.drop();
    case 'restore':
      return sim.restore();
    case 'restart': {
      const seconds = rest === '' ? undefined : Number(rest);
      if (seconds !== undefined && !(Number.isFinite(seconds) && seconds >= 0 && seconds <= 3600)) throw new CommandError('restart takes seconds from 0 to 3600');
      return sim.restart(seconds === undefined ? undefined : Math.round(seconds * 1000));
    }
    case 'play':
      return sim.play();
    case 'pause':
      return sim.pause();
    case 'help':
      return controlHelp;
  }
  throw new CommandError(`unknown command "${command}" (try help)`);
}

/** Reads commands line by line from a stream and answers each on `output`, in order. */
export function serveCommands(sim: Simulator, input: Readable, output: Writable): void {
  let queue = Promise.resolve();
  let pending = '';
  let tooLong = false;
  const respond = (reply: () => Promise<string> | string): void => {
    queue = queue.then(async () => {
      const text = await reply();
      if (output.writable) output.write(`${text}\n`);
    });
  };
  input.setEncoding('utf8');
  input.on('data', (chunk: string) => {
    const lines = (pending + chunk).split('\n');
    pending = lines.pop() ?? '';
    for (const line of lines) {
      if (tooLong || line.length > MAX_LINE_CHARS) {
        tooLong = false;
        respond(() => `error: a command line is limited to ${MAX_LINE_CHARS} characters`);
      } else if (line.trim() !== '') respond(() => runCommand(sim, line.replace(/\r$/, '')));
    }
    // A line is kept only until it ends: one that grows without end is refused, not stored.
    if (pending.length > MAX_LINE_CHARS) {
      pending = '';
      tooLong = true;
    }
  });
}

/** The control port: loopback only, one command stream per connection. `close` ends every connection. */
export async function listenControl(sim: Simulator, port: number): Promise<{ port: number; close: () => Promise<void> }> {
  const sockets = new Set<Socket>();
  const server = createServer((socket: Socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => undefined);
    serveCommands(sim, socket, socket);
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen({ port, host: '127.0.0.1', exclusive: true }, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const close = (): Promise<void> =>
    new Promise((resolve) => {
      server.close(() => resolve());
      for (const socket of sockets) socket.destroy();
    });
  return { port: (server.address() as { port: number }).port, close };
}

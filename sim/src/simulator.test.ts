import assert from 'node:assert/strict';
import { once } from 'node:events';
import { createConnection } from 'node:net';
import { after, beforeEach, describe, test } from 'node:test';
import { encode } from '@msgpack/msgpack';
import sharp from 'sharp';
import type { ConfigRecord, ImageRecord } from '../../ui/link/protocol.ts';
import type { SimulatorSettings } from './settings.ts';
import { connect, lines, reconnect, refused, sim, startSim } from './testing/session.ts';
import type { TestClient } from './testing/testClient.ts';

describe('protocol round trips', { timeout: 20000 }, () => {
  beforeEach(() => startSim());

  test('a new client is told "ready", pings are answered, config carries the start stamp and image port', async () => {
    const client = await connect();
    await client.next('ready');
    assert.equal((await client.request('ping', null, 'pong')).payload, null);
    const config = (await client.request('config')).payload as ConfigRecord;
    assert.equal(config.image_port, sim.imagePort);
    assert.equal(typeof config.server_started_at, 'string');
    assert.equal(config.operational_modus, 'Default');
    assert.deepEqual(config.grid_layout, { columns: 2, rows: [[0, 1], [2, 3]], slice_counts: { 0: 1, 1: 1, 2: 1, 3: 1 } });
    assert.deepEqual(sim.messages('config').length, 1, 'the simulator records what the client sent');
  });

  test('bad frames are dropped and logged, the connection stays usable', async () => {
    const client = await connect();
    const badFrames: Array<Uint8Array | string> = [new Uint8Array([0xc1]), 'text frame', encode({ 0: 'config', 1: null }), encode(['config']), encode([7, null])];
    for (const frame of badFrames) client.sendRaw(frame);
    const config = await client.request('config');
    assert.equal(config.type, 'config');
    assert.equal(lines.filter((line) => line.includes('dropped a')).length, badFrames.length);
    assert.equal(client.messages.filter((m) => m.type === 'error').length, 0);
  });

  test('a payload nested too deeply to print is logged and answered; the simulator stays up', async () => {
    const client = await connect();
    const lock = new TextEncoder().encode('lock');
    const frame = new Uint8Array(200_000).fill(0x91);
    frame.set([0x92, 0xa0 | lock.length, ...lock]);
    frame[frame.length - 1] = 0xc0;
    client.sendRaw(frame);
    assert.deepEqual((await client.next('error')).payload, { event: 'lock', error: 'Invalid payload for lock: expected none' });
    assert.ok(lines.some((line) => line.includes('← lock <payload not printable>')));
  });

  const failing: Array<[string, string, unknown, string]> = [
    ['an unknown type', 'frobnicate', null, 'Unknown message type: frobnicate'],
    ['a payload for a request without one', 'lock', { now: true }, 'Invalid payload for lock: expected none'],
    ['a product type that is no text', 'product_type', 5, 'Invalid payload for product_type: expected a text'],
    ['an unknown product type', 'product_type', 'Schraube', 'Unbekannter Produkttyp: Schraube'],
    ['user input that is no record', 'user_input', ['a'], 'Invalid payload for user_input: expected a record'],
    ['user input for an unknown field', 'user_input', { colour: 'red' }, 'Unbekanntes Feld: colour'],
    ['user input for a name that every object inherits', 'user_input', { constructor: 'x' }, 'Unbekanntes Feld: constructor'],
    ['a setup error confirmation without a setup error', 'confirm_loop_setup_error', null, 'Kein Einrichtungsfehler zu bestätigen']
  ];
  for (const [name, type, payload, error] of failing) {
    test(`${name} is answered with "error"`, async () => {
      const client = await connect();
      const answer = await client.request(type, payload, 'error');
      assert.deepEqual(answer.payload, { event: type, error });
    });
  }

  test('a product type change reports progress, then the new type', async () => {
    const client = await connect();
    const progress = await client.request('product_type', 'Deckel D-50');
    assert.deepEqual(progress.payload, { message: 'Produkttyp wird auf Deckel D-50 umgestellt, bitte warten...' });
    assert.equal((await client.next('product_type')).payload, 'Deckel D-50');
    assert.deepEqual((await client.next('grid_layout')).payload, { columns: 2, rows: [[0, 1], [2, 3]], slice_counts: { 0: 1, 1: 1, 2: 1, 3: 1 } });
    assert.equal(((await client.request('config')).payload as ConfigRecord).current_product_type, 'Deckel D-50');
  });

  test('toggle_output_handler flips the output and tells every client', async () => {
    const a = await connect();
    const b = await connect();
    assert.deepEqual((await a.request('toggle_output_handler')).payload, { is_output_handler_enabled: false });
    assert.deepEqual((await b.next('toggle_output_handler')).payload, { is_output_handler_enabled: false });
  });

  test('confirm_popup closes the popup, a confirmed setup error returns the station to ready', async () => {
    const client = await connect();
    sim.station.showPopup({ message: '<p>Hallo</p>', confirm_text: 'OK' });
    await client.next('popup');
    assert.equal((await client.request('confirm_popup', null, 'close_popup')).payload, null);
    sim.station.setRecordingState('default', { state: 'setup_error', message: 'Kamera fehlt' });
    assert.equal(((await client.next('recording_state')).payload as { state: string }).state, 'setup_error');
    await client.request('confirm_loop_setup_error');
    assert.equal(((await client.next('recording_state')).payload as { state: string }).state, 'ready');
  });
});

describe('scripted answers', { timeout: 20000 }, () => {
  beforeEach(() => startSim({ password: 'geheim-42', locked: true }));

  /** Everything the client received up to the answer of a ping sent now (answers keep their order). */
  async function receivedUntilPong(client: TestClient): Promise<string[]> {
    const from = client.messages.length;
    await client.request('ping', null, 'pong');
    return client.messages.slice(from).map((m) => m.type).filter((type) => type !== 'pong');
  }

  test('a silenced request gets no answer and changes nothing; clearing brings the station\'s answer back', async () => {
    const client = await connect();
    sim.answer('unlock', 'silent');
    client.send('unlock', 'geheim-42');
    assert.deepEqual(await receivedUntilPong(client), []);
    assert.equal(((await client.request('config')).payload as ConfigRecord).is_locked, true);
    sim.clearAnswers('unlock');
    assert.equal((await client.request('unlock', 'geheim-42')).payload, null);
  });

  test('a scripted error carries the chosen code, for the counted requests only', async () => {
    const client = await connect();
    sim.answer('unlock', { error: 'UNLOCK_NOT_LOCKER' }, { times: 2 });
    for (let i = 0; i < 2; i++) assert.deepEqual((await client.request('unlock', 'geheim-42', 'error')).payload, { event: 'unlock', error: 'UNLOCK_NOT_LOCKER' });
    assert.equal((await client.request('unlock', 'geheim-42')).payload, null, 'the third request reaches the station');
  });

  test('a counted rule lies over a standing one; a reply carries the chosen payload', async () => {
    const client = await connect();
    sim.answer('update', { reply: { status: 'error', error: 'Speicher voll' } });
    sim.answer('update', 'silent', { times: 1 });
    client.send('update');
    assert.deepEqual(await receivedUntilPong(client), []);
    assert.deepEqual((await client.request('update')).payload, { status: 'error', error: 'Speicher voll' });
    assert.deepEqual((await client.request('update')).payload, { status: 'error', error: 'Speicher voll' });
  });

  test('a delayed answer is the station\'s own, after the delay', async () => {
    const client = await connect();
    sim.answer('check_updates', { delayMs: 300 });
    const sent = Date.now();
    assert.deepEqual((await client.request('check_updates')).payload, { has_updates: false });
    assert.ok(Date.now() - sent >= 290, 'not before the delay');
  });

  test('answers given in the settings apply from the start', async () => {
    await sim.stop();
    await startSim({ answers: [{ type: 'config', answer: { error: 'Konfiguration nicht geladen' }, times: 1 }] });
    const client = await connect();
    assert.deepEqual((await client.request('config', null, 'error')).payload, { event: 'config', error: 'Konfiguration nicht geladen' });
    assert.equal((await client.request('config')).type, 'config');
  });
});

describe('control commands', { timeout: 20000 }, () => {
  /** A connection to the control port that sends one line and reads its answer line. */
  async function controlLine(): Promise<(line: string) => Promise<string>> {
    const socket = createConnection({ port: sim.controlPort!, host: '127.0.0.1' });
    await once(socket, 'connect');
    socket.setEncoding('utf8');
    let buffered = '';
    const waiting: Array<(line: string) => void> = [];
    socket.on('data', (chunk: string) => {
      buffered += chunk;
      for (let end = buffered.indexOf('\n'); end >= 0; end = buffered.indexOf('\n')) {
        waiting.shift()?.(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
      }
    });
    after(() => socket.destroy());
    return (line) =>
      new Promise((resolve) => {
        waiting.push(resolve);
        socket.write(`${line}\n`);
      });
  }

  test('each command acts on the running station and is answered', async () => {
    await startSim({ controlPort: 0 });
    const client = await connect();
    const send = await controlLine();
    const effects: Array<[string, string, unknown]> = [
      ['push info_text {"text":"Pause"}', 'info_text', { text: 'Pause' }],
      ['state default dont_record Keine Aufnahme', 'recording_state', { modus: 'default', state: 'dont_record', station: null, serial_number: null, error: null, message: 'Keine Aufnahme' }],
      ['state conveyor not_configured', 'recording_state', { modus: 'conveyor', state: 'not_configured', station: null, serial_number: null, error: null, message: '' }],
      ['popup {"message":"<p>Hallo</p>","is_modal":true}', 'popup', { message: '<p>Hallo</p>', is_modal: true }],
      ['popup close', 'close_popup', null],
      ['error-page {"title":"SPS","message":"weg","code":"E1"}', 'error_page', { title: 'SPS', message: 'weg', code: 'E1' }],
      ['online false', 'is_online', false],
      ['screen-lock true', 'screen_locked', { locked: true }]
    ];
    for (const [line, type, payload] of effects) {
      assert.equal(await send(line), 'ok', line);
      assert.deepEqual((await client.next(type)).payload, payload, line);
    }
    assert.equal((await send('part {"serialNumber":"SN-9","perspectives":[{"perspective":0}]}')), 'ok SN-9');
    assert.equal(((await client.next('image_datas')).payload as ImageRecord[])[0].serial_number, 'SN-9');
    assert.equal(await send('answer config=error:kaputt*1'), 'ok');
    assert.deepEqual((await client.request('config', null, 'error')).payload, { event: 'config', error: 'kaputt' });
    const config = (await client.request('config')).payload as ConfigRecord;
    assert.deepEqual([config.is_online, config.screen_locked, config.popup, config.recording_state?.state], [false, true, null, 'dont_record'], 'the configuration agrees');
  });

  test('restart drops the clients and comes back with a new start stamp', async () => {
    await startSim({ controlPort: 0 });
    const client = await connect();
    const before = ((await client.request('config')).payload as ConfigRecord).server_started_at;
    const send = await controlLine();
    assert.equal(await send('restart 0.1'), 'ok');
    await client.closed;
    const again = await connect();
    assert.notEqual(((await again.request('config')).payload as ConfigRecord).server_started_at, before);
    assert.equal(await send('drop'), 'ok');
    assert.equal(await refused(sim.port), true);
    assert.equal(await send('restore'), 'ok');
    await connect();
  });

  const refusedLines: Array<[string, RegExp]> = [
    ['frobnicate', /^error: unknown command "frobnicate"/],
    ['push', /^error: push needs a message type/],
    ['push popup {', /^error: the payload is not JSON/],
    ['state sideways idle', /^error: MODUS must be one of default, endless, conveyor/],
    ['online maybe', /^error: expected true or false/],
    ['part {"perspectives":[]}', /^error: a chosen part needs at least one perspective/],
    ['answer lock', /^error: an answer rule is TYPE=ANSWER/],
    ['restart soon', /^error: restart takes seconds/],
    [`push x "${'a'.repeat(1024 * 1024 + 10)}"`, /^error: a command line is limited to 1048576 characters/]
  ];
  test('bad commands are refused with the reason; the stream stays usable', async () => {
    await startSim({ controlPort: 0 });
    const send = await controlLine();
    for (const [line, reply] of refusedLines) assert.match(await send(line), reply, line.slice(0, 40));
    assert.match(await send('help'), /^ok\b/);
  });

  test('a control port that is taken fails the start plainly', async () => {
    await startSim({ controlPort: 0 });
    const { Simulator } = await import('./simulator.ts');
    await assert.rejects(Simulator.start({ port: 0, imagePort: 0, controlPort: sim.controlPort, log: () => undefined }), /Port \d+ on localhost is already in use/);
  });
});

describe('lock and unlock', { timeout: 20000 }, () => {
  test('every refusal carries its code; the password never reaches the log', async () => {
    await startSim({ password: 'geheim-42', locked: true });
    const owner = await connect();
    const other = await connect();
    const unlock = async (client: TestClient, password: unknown) => (await client.request('unlock', password, password === 'geheim-42' ? 'unlock' : 'error')).payload;
    assert.deepEqual(await unlock(owner, null), { event: 'unlock', error: 'UNLOCK_PASSWORD_REQUIRED' });
    assert.deepEqual(await unlock(owner, 42), { event: 'unlock', error: 'UNLOCK_PASSWORD_VALIDATION_ERROR' });
    assert.deepEqual(await unlock(owner, 'geheim-41'), { event: 'unlock', error: 'UNLOCK_PASSWORD_INCORRECT' });
    assert.equal(await unlock(owner, 'geheim-42'), null);
    assert.deepEqual(await unlock(owner, 'geheim-41'), { event: 'unlock', error: 'UNLOCK_ALREADY_UNLOCKED' });
    assert.equal((await owner.request('lock')).payload, null);
    assert.equal((await other.next('lock')).type, 'lock', 'the other client hears of the lock');
    assert.deepEqual((await owner.request('lock', null, 'error')).payload, { event: 'lock', error: 'LOCK_ALREADY_LOCKED' });
    assert.deepEqual(await unlock(other, 'geheim-41'), { event: 'unlock', error: 'UNLOCK_NOT_LOCKER' });
    assert.equal(await unlock(owner, 'geheim-42'), null);
    assert.ok(lines.some((line) => line.includes('← unlock ***')));
    assert.ok(!lines.some((line) => line.includes('geheim')), 'no log line shows the password');
  });

  test('without a password any unlock succeeds; a station locked with a password refuses changes', async () => {
    await startSim({ password: '', locked: true });
    const client = await connect();
    assert.equal(((await client.request('config')).payload as ConfigRecord).password_required, false);
    assert.equal((await client.request('unlock')).payload, null);
    await sim.stop();
    await startSim({ locked: true });
    const locked = await connect();
    assert.deepEqual((await locked.request('product_type', 'Deckel D-50', 'error')).payload, { event: 'product_type', error: 'Station ist gesperrt' });
  });
});

describe('user input', { timeout: 20000 }, () => {
  beforeEach(() => startSim({ inputs: true }));

  test('valid values are accepted and kept; a value the field cannot take is refused with its reason', async () => {
    const client = await connect();
    const values = { order_number: 'A-1', shift: 'late', coating: 'Pulver', rework: true, quantity: 3, production_date: '24.12.2025', inspection_time: '24.12.2025 13:45', findings: ['Grat'] };
    assert.equal((await client.request('user_input', values)).payload, null);
    const fields = ((await client.request('config')).payload as ConfigRecord).user_input_field_config!;
    assert.equal(fields.shift.Value, 'late');
    assert.deepEqual(fields.findings.Value, ['Grat']);
    const refusals: Array<[Record<string, unknown>, string]> = [
      [{ production_date: '2025-12-24' }, 'Produktionsdatum: Datum bitte als TT.MM.JJJJ eingeben'],
      [{ shift: 'weekend' }, 'Schicht: ungültige Auswahl'],
      [{ quantity: -1 }, 'Stückzahl: ganze Zahl ab 0 erwartet'],
      [{ findings: ['Grat', 'Rost'] }, 'Auffälligkeiten: ungültige Auswahl'],
      [{ rework: 'ja' }, 'Nacharbeit: Ja oder Nein erwartet']
    ];
    for (const [input, error] of refusals) {
      assert.deepEqual((await client.request('user_input', input, 'error')).payload, { event: 'user_input', error });
    }
  });
});

describe('restarts, updates and dropped connections', { timeout: 20000 }, () => {
  test('restart_application drops the connection, refuses connections while down, returns with a new start stamp', async () => {
    await startSim();
    const client = await connect();
    const before = ((await client.request('config')).payload as ConfigRecord).server_started_at;
    client.send('restart_application');
    await client.closed;
    assert.equal(await refused(sim.port), true);
    const again = await reconnect();
    const after = ((await again.request('config')).payload as ConfigRecord).server_started_at;
    assert.notEqual(after, before);
  });

  test('update reports progress, drops, and comes back with changed stamps and no pending update', async () => {
    await startSim({ hasUpdates: true });
    const client = await connect();
    const before = (await client.request('config')).payload as ConfigRecord;
    assert.deepEqual((await client.request('check_updates')).payload, { has_updates: true });
    assert.deepEqual((await client.request('update')).payload, { status: 'downloading' });
    assert.deepEqual((await client.next('update')).payload, { status: 'installing' });
    await client.closed;
    const again = await reconnect();
    const after = (await again.request('config')).payload as ConfigRecord;
    assert.notEqual(after.server_started_at, before.server_started_at);
    assert.notEqual(after.framework_version, before.framework_version);
    assert.notEqual(after.model_updated_at, before.model_updated_at);
    assert.equal(after.has_updates, false);
  });

  const outcomes: Array<[SimulatorSettings['updateOutcome'], unknown]> = [
    ['success', { status: 'success' }],
    ['error', { status: 'error', error: 'Installation fehlgeschlagen: Paketprüfung nicht bestanden' }]
  ];
  for (const [outcome, last] of outcomes) {
    test(`an update ending in ${outcome} keeps the connection`, async () => {
      await startSim({ hasUpdates: true, updateOutcome: outcome });
      const client = await connect();
      await client.request('update');
      await client.next('update');
      assert.deepEqual((await client.next('update')).payload, last);
      assert.equal(sim.clientCount, 1);
    });
  }

  test('an update without a pending one fails at once', async () => {
    await startSim();
    const client = await connect();
    assert.deepEqual((await client.request('update')).payload, { status: 'error', error: 'Kein Update verfügbar' });
  });

  test('drop really drops; restore listens again, with a new stamp only when restarted', async () => {
    await startSim();
    const client = await connect();
    const first = ((await client.request('config')).payload as ConfigRecord).server_started_at;
    await sim.drop();
    await client.closed;
    assert.equal(await refused(sim.port), true);
    await assert.rejects(fetch(`http://localhost:${sim.imagePort}/frame/0/0`));
    await sim.restore();
    const same = await connect();
    assert.equal(((await same.request('config')).payload as ConfigRecord).server_started_at, first);
    await sim.drop();
    await sim.restore({ restart: true });
    const next = await connect();
    assert.notEqual(((await next.request('config')).payload as ConfigRecord).server_started_at, first);
  });

  test('waitForMessage sees requests already received and the next one, and times out plainly', async () => {
    await startSim();
    const client = await connect();
    client.send('config');
    assert.equal((await sim.waitForMessage('config')).type, 'config');
    const next = sim.waitForMessage('user_interaction_started', { includePast: false });
    client.send('user_interaction_started');
    assert.equal((await next).payload, null);
    await assert.rejects(sim.waitForMessage('shutdown_pc', { timeoutMs: 50 }), /no "shutdown_pc" message/);
  });
});

describe('parts and pictures', { timeout: 20000 }, () => {
  test('a part is announced in the cycle frame and its pictures are JPEGs at camera size with outlines inside', async () => {
    await startSim();
    const client = await connect();
    const part = sim.sendPart({ defectRate: 1 });
    await client.next('new_cycle');
    const records = (await client.next('image_datas')).payload as ImageRecord[];
    assert.deepEqual(records.map((r) => [r.perspective, r.index]), [[0, 0], [1, 0], [2, 0], [3, 0]]);
    assert.ok(records.every((r) => r.serial_number === part.serialNumber && r.image === undefined));
    const defects = records.flatMap((r) => r.annotations ?? []).filter((a) => a.label !== 'OK');
    assert.ok(defects.length > 0);
    for (const defect of defects) {
      assert.equal(defect.type, 'polygon');
      assert.ok(defect.coordinates!.every((p) => p.x >= 0 && p.x <= 160 && p.y >= 0 && p.y <= 128));
    }
    assert.deepEqual((await client.next('cycle_complete')).payload, [[{ perspective: 0, index: 0 }, { perspective: 1, index: 0 }], [{ perspective: 2, index: 0 }, { perspective: 3, index: 0 }]]);
    const counts = ((await client.next('pie_chart_part')).payload as { counts: Record<string, number> }).counts;
    assert.equal(Object.values(counts).reduce((a, b) => a + b, 0), defects.length);
    assert.ok(lines.some((line) => line.includes(`part 1 sent: ${part.serialNumber}`)), 'each finished part is logged, also when quiet');

    const picture = await fetch(`http://localhost:${sim.imagePort}/frame/2/0?ts=${Date.now()}`);
    assert.equal(picture.status, 200);
    assert.equal(picture.headers.get('content-type'), 'image/jpeg');
    const bytes = new Uint8Array(await picture.arrayBuffer());
    assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8]);
    assert.equal((await fetch(`http://localhost:${sim.imagePort}/frame/9/0`)).status, 404);
    assert.equal((await fetch(`http://localhost:${sim.imagePort}/elsewhere`)).status, 404);
    assert.equal((await fetch(`http://localhost:${sim.imagePort}//`)).status, 400, 'a path that is no URL is refused, not a crash');
  });

  test('a chosen part is reported as chosen and its picture has the defect where the outline says', async () => {
    await startSim();
    const client = await connect();
    const square = [{ x: 40, y: 30 }, { x: 90, y: 30 }, { x: 90, y: 80 }, { x: 40, y: 80 }];
    const darkness = async (): Promise<number> => {
      const jpeg = Buffer.from(await (await fetch(`http://localhost:${sim.imagePort}/frame/1/0`)).arrayBuffer());
      const pixels = await sharp(jpeg).extract({ left: 50, top: 40, width: 30, height: 30 }).greyscale().raw().toBuffer();
      return 255 - pixels.reduce((sum, v) => sum + v, 0) / pixels.length;
    };
    sim.sendPart({ serialNumber: 'SN-OK', perspectives: [{ perspective: 1 }] });
    await client.next('image_datas');
    const clean = await darkness();
    sim.sendPart({
      serialNumber: 'SN-A',
      productType: null,
      perspectives: [
        { perspective: 1, annotations: [{ label: 'scratch', label_alias: 'Kratzer', coordinates: square }], is_model_error: true },
        { perspective: 0, index: 1, serial_number: 'SN-B' }
      ]
    });
    const records = (await client.next('image_datas')).payload as ImageRecord[];
    assert.deepEqual(
      records.map((r) => [r.perspective, r.index, r.serial_number, r.product_type, r.is_model_error, r.annotations?.map((a) => [a.label, a.label_alias, a.type, a.coordinates])]),
      [
        [1, 0, 'SN-A', null, true, [['scratch', 'Kratzer', 'polygon', square]]],
        [0, 1, 'SN-B', null, false, [['OK', null, null, null]]]
      ]
    );
    assert.equal(records[0].annotations![0].meta?.area, 2500);
    assert.deepEqual(((await client.next('pie_chart_part')).payload as { counts: unknown }).counts, { scratch: 1 });
    const marked = await darkness();
    assert.ok(marked > clean + 40, `the outlined area is drawn dark (darkness ${marked.toFixed(0)} against ${clean.toFixed(0)})`);
  });

  test('with looks, every picture is encoded at start and parts reuse them; outlines have the set size', async () => {
    await startSim({ cameras: 3, mode: 'endless', looks: 3, annotations: 5, outlinePoints: 30 });
    const client = await connect();
    await sim.picturesReady;
    assert.equal(sim.picturesEncoded, 9);
    for (let i = 0; i < 10; i++) {
      sim.sendPart({ defectRate: 1 });
      const records = (await client.next('image_datas')).payload as ImageRecord[];
      for (const record of records) {
        const annotations = record.annotations ?? [];
        assert.ok(annotations.length === 1 ? annotations[0].label === 'OK' : annotations.length === 5 && annotations.every((a) => a.coordinates?.length === 30));
        assert.equal((await fetch(`http://localhost:${sim.imagePort}/frame/${record.perspective}/0`)).status, 200);
      }
    }
    assert.equal(sim.picturesEncoded, 9, 'no picture was encoded after the start');
    await client.request('product_type', 'Deckel D-50');
    await client.next('product_type');
    sim.sendPart();
    assert.equal(sim.picturesEncoded, 18, 'a new product variant has its looks encoded once, at its first part');
    sim.sendPart();
    assert.equal(sim.picturesEncoded, 18);
  });

  test('content a station could not report is refused plainly', async () => {
    await startSim();
    const bad: Array<[unknown, RegExp]> = [
      [[], /at least one perspective/],
      [[{ perspective: -1 }], /perspective must be a whole number/],
      [[{ perspective: 0, index: 1.5 }], /index must be a whole number/],
      [[{ perspective: 0, annotations: [{ coordinates: [] }] }], /needs a label/],
      [[{ perspective: 0, annotations: [{ label: 'dent', coordinates: [{ x: 'a', y: 1 }] }] }], /coordinates must be a list of \{x, y\}/]
    ];
    for (const [perspectives, message] of bad) assert.throws(() => sim.sendPart({ perspectives: perspectives as never }), message);
  });

  const modes: Array<[SimulatorSettings['mode'], string]> = [
    ['default', 'default'],
    ['endless', 'endless'],
    ['conveyor', 'conveyor']
  ];
  for (const [mode, modus] of modes) {
    test(`autoplay in ${mode} mode runs whole parts`, async () => {
      await startSim({ mode, rate: 600, autoplay: true });
      const client = await connect();
      const config = (await client.request('config')).payload as ConfigRecord;
      assert.equal(config.operational_modus, mode[0].toUpperCase() + mode.slice(1));
      await client.next('new_cycle');
      await client.next('image_datas');
      await client.next('cycle_complete');
      await client.next('pie_chart_part');
      if (mode !== 'conveyor') {
        const states = client.messages.filter((m) => m.type === 'recording_state').map((m) => m.payload as Record<string, unknown>);
        assert.ok(states.length > 0 && states.every((s) => s.modus === modus));
        for (const state of states) assert.deepEqual(Object.keys(state).sort(), ['error', 'message', 'modus', 'serial_number', 'state', 'station']);
      }
    });
  }

  test('reset_loop_cycle abandons the running part and starts over from ready', async () => {
    await startSim({ rate: 6, autoplay: true });
    const client = await connect();
    await client.next('new_cycle');
    client.send('reset_loop_cycle');
    for (;;) {
      const state = (await client.next('recording_state')).payload as { state: string };
      if (state.state === 'ready') break;
      assert.ok(['recording', 'preparing'].includes(state.state), `unexpected ${state.state} before the reset took effect`);
    }
    assert.equal(((await client.next('recording_state')).payload as { state: string }).state, 'ready_enter_sn');
  });
});

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { WebSocket } from 'ws';
import type { ConfigRecord, ImageRecord } from '../../ui/link/protocol.ts';
import { encodeFrame } from './frames.ts';
import type { SimulatorSettings } from './settings.ts';
import { connect, lines, reconnect, sim, startSim } from './testing/session.ts';
import type { TestClient } from './testing/testClient.ts';

const stateOf = (message: { payload: unknown }): string => (message.payload as { state: string }).state;

/** The next recording state of the mode that the client hears. */
async function nextState(client: TestClient, modus: string): Promise<string> {
  for (;;) {
    const message = await client.next('recording_state');
    if ((message.payload as { modus: string }).modus === modus) return stateOf(message);
  }
}

describe('bounded memory', { timeout: 20000 }, () => {
  test('a flood of large requests keeps received messages under the byte bound; large refused ones only as a summary', async () => {
    await startSim({ receivedBytesLimit: 1024 * 1024 });
    const client = await connect();
    const big = 'x'.repeat(300_000);
    sim.answer('flood', 'silent');
    for (let i = 0; i < 20; i++) client.send('flood', big);
    for (let i = 0; i < 20; i++) client.send('product_type', big);
    await client.request('ping', null, 'pong');
    assert.ok(sim.receivedBytes <= 1024 * 1024, `${sim.receivedBytes} bytes kept`);
    const refused = sim.messages('product_type');
    assert.equal(refused.length, 20, 'refused requests are still counted');
    assert.ok(refused.every((m) => m.payload === null && m.refused?.startsWith('Unbekannter Produkttyp') && m.refused.length < 120 && m.bytes > 300_000));
    const errors = client.messages.filter((m) => m.type === 'error');
    assert.equal(errors.length, 20);
    assert.ok(errors.every((m) => JSON.stringify(m.payload).length < 200), 'the refusal does not repeat the whole payload');
    assert.ok(sim.messages('flood').length <= 3, 'accepted large messages make room for each other');
    client.send('product_type', 'Schraube');
    assert.equal((await sim.waitForMessage('product_type', { predicate: (m) => m.payload === 'Schraube' })).refused, 'Unbekannter Produkttyp: Schraube', 'a small refused request keeps its payload');
  });

  test('a client that does not read is dropped with a log line; readers stay', async () => {
    await startSim({ clientBacklogBytes: 1024 * 1024 });
    const reader = await connect();
    const stalled = new WebSocket(`ws://localhost:${sim.port}`);
    await new Promise((resolve) => stalled.once('open', resolve));
    (stalled as unknown as { _socket: { pause(): void } })._socket.pause();
    const closed = new Promise((resolve) => stalled.once('close', resolve));
    const chunk = encodeFrame('info_text', { text: 'y'.repeat(256 * 1024) });
    for (let i = 0; i < 200 && sim.clientCount === 2; i++) {
      sim.pushRaw(chunk);
      await reader.request('ping', null, 'pong');
    }
    assert.equal(sim.clientCount, 1);
    assert.ok(lines.some((line) => /client #2 dropped: \d+ bytes unsent, it does not read/.test(line)));
    stalled.terminate();
    await closed;
    assert.equal((await reader.request('config')).type, 'config');
  });
});

describe('pictures on demand', { timeout: 20000 }, () => {
  test('parts announced while nobody asks encode nothing; a request encodes the latest picture of its slot', async () => {
    await startSim({ cameras: 8, mode: 'endless' });
    const client = await connect();
    const encodedAtStart = sim.picturesEncoded;
    for (let i = 0; i < 30; i++) sim.sendPart({ defectRate: 1 });
    await client.request('ping', null, 'pong');
    assert.equal(sim.picturesEncoded, encodedAtStart, 'announcing a part encodes nothing');
    const latest = sim.sendPart({ perspectives: [{ perspective: 5, annotations: [{ label: 'dent', coordinates: [{ x: 10, y: 10 }, { x: 60, y: 10 }, { x: 60, y: 60 }] }] }] });
    const servedBefore = sim.picturesServed;
    const response = await fetch(`http://localhost:${sim.imagePort}/frame/5/0`);
    assert.equal(response.status, 200);
    await response.arrayBuffer();
    assert.equal(sim.picturesEncoded, encodedAtStart + 1, `only the picture of ${latest.serialNumber} is made`);
    assert.equal(sim.picturesServed, servedBefore + 1);
  });
});

describe('answers a client waits for', { timeout: 20000 }, () => {
  const refusals: Array<[string, Partial<SimulatorSettings>, (client: TestClient) => Promise<unknown>, string]> = [
    ['locked', { locked: true, hasUpdates: true }, async () => undefined, 'Station ist gesperrt'],
    ['already running', { hasUpdates: true, updateStepMs: 5000 }, (client) => client.request('update'), 'Ein Update läuft bereits'],
    ['without an update', {}, async () => undefined, 'Kein Update verfügbar']
  ];
  for (const [name, settings, before, error] of refusals) {
    test(`an update refused (${name}) is answered with "update" and an error status`, async () => {
      await startSim(settings);
      const client = await connect();
      await before(client);
      const from = client.messages.length;
      assert.deepEqual((await client.request('update')).payload, { status: 'error', error });
      assert.ok(!client.messages.slice(from).some((m) => m.type === 'error'), 'no "error" frame');
    });
  }
});

describe('restarts start the station afresh', { timeout: 20000 }, () => {
  const modes: Array<[SimulatorSettings['mode'], string]> = [
    ['conveyor', 'setup_error'],
    ['conveyor', 'signal_handler_error'],
    ['endless', 'setup_error'],
    ['default', 'image_error']
  ];
  for (const [mode, state] of modes) {
    test(`${mode}: ${state} and a modal popup do not outlive restart_application`, async () => {
      await startSim({ mode, autoplay: true, rate: 60 });
      const client = await connect();
      sim.station.setRecordingState(mode, { state, message: 'Fehler' });
      sim.station.showPopup({ message: 'Kalibrierung', is_modal: true });
      client.send('restart_application');
      await client.closed;
      const again = await reconnect();
      const config = (await again.request('config')).payload as ConfigRecord;
      const resting = { default: config.recording_state?.state, endless: config.endless_state?.state, conveyor: config.conveyor_state?.state }[mode];
      assert.notEqual(resting, state);
      assert.equal(config.popup, null);
    });
  }

  test('a setup error confirmed while autoplay runs returns the mode to rest', async () => {
    await startSim({ mode: 'conveyor', autoplay: true, rate: 60 });
    const client = await connect();
    sim.station.setRecordingState('conveyor', { state: 'setup_error', message: 'Kamera fehlt' });
    assert.equal(await nextState(client, 'conveyor'), 'setup_error');
    await client.request('confirm_loop_setup_error');
    assert.equal(await nextState(client, 'conveyor'), 'idle');
  });
});

describe('autoplay', { timeout: 30000 }, () => {
  const WINDOW_MS = 4000;
  const rates: Array<[SimulatorSettings['mode'], number]> = [
    ['default', 600],
    ['endless', 600],
    ['conveyor', 600],
    ['default', 120]
  ];
  test('parts come at the set rate in every mode (within 10 %)', async () => {
    const counts = await Promise.all(
      rates.map(async ([mode, rate]) => {
        const { Simulator } = await import('./simulator.ts');
        const own = await Simulator.start({ port: 0, imagePort: 0, imageSize: { width: 64, height: 64 }, mode, rate, autoplay: true, cameras: 8, log: () => undefined });
        const socket = new WebSocket(`ws://localhost:${own.port}`);
        let parts = 0;
        socket.on('message', (data: Buffer) => {
          if (data.includes('cycle_complete')) parts += 1;
        });
        await new Promise((resolve) => setTimeout(resolve, WINDOW_MS));
        socket.terminate();
        await own.stop();
        return parts;
      })
    );
    rates.forEach(([mode, rate], k) => {
      const expected = (rate * WINDOW_MS) / 60000;
      assert.ok(Math.abs(counts[k] - expected) <= expected * 0.1 + 1, `${mode} at ${rate}/min: ${counts[k]} parts in ${WINDOW_MS} ms, expected ${expected}`);
    });
  });

  test('every camera is recorded in the default mode, spread over the stations', async () => {
    await startSim({ cameras: 8, stations: 4, autoplay: true, rate: 300 });
    const client = await connect();
    await client.next('new_cycle');
    const perspectives: number[] = [];
    for (let station = 0; station < 4; station++) perspectives.push(...((await client.next('image_datas')).payload as ImageRecord[]).map((r) => r.perspective!));
    assert.deepEqual(perspectives.sort((a, b) => a - b), [0, 1, 2, 3, 4, 5, 6, 7]);
    assert.equal(((await client.request('config')).payload as ConfigRecord).grid_layout?.rows.flat().length, 8);
  });

  const changeModes: SimulatorSettings['mode'][] = ['default', 'endless', 'conveyor'];
  for (const mode of changeModes) {
    test(`${mode}: nothing is recorded while the product type changes`, async () => {
      await startSim({ mode, autoplay: true, rate: 600, productChangeMs: 600 });
      const client = await connect();
      await client.next('image_datas');
      const progress = await client.request('product_type', 'Deckel D-50');
      assert.deepEqual(progress.payload, { message: 'Produkttyp wird auf Deckel D-50 umgestellt, bitte warten...' });
      const from = client.messages.indexOf(progress);
      await client.next('product_type');
      const during = client.messages.slice(from + 1, -1).map((m) => m.type);
      assert.ok(!during.includes('new_cycle') && !during.includes('image_datas'), `between progress and result: ${during.join(', ')}`);
      const images = (await client.next('image_datas')).payload as ImageRecord[];
      assert.equal(images[0].product_type, 'Deckel D-50', 'recording resumes with the new type');
    });
  }

  test('the seed of a run is logged, so that the run can be replayed', async () => {
    await startSim({ seed: 4242 });
    assert.ok(lines.some((line) => line.includes('seed 4242 (replay the parts with --seed 4242)')));
  });
});

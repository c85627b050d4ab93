import { afterEach } from 'node:test';
import { WebSocket } from 'ws';
import { Simulator } from '../simulator.ts';
import type { SimulatorSettings } from '../settings.ts';
import { TestClient } from './testClient.ts';

/** The simulator's log lines of the running test. */
export const lines: string[] = [];
/** The simulator of the running test. */
export let sim: Simulator;
let clients: TestClient[] = [];

export async function startSim(overrides: Partial<SimulatorSettings> = {}): Promise<Simulator> {
  sim = await Simulator.start({
    port: 0,
    imagePort: 0,
    imageSize: { width: 160, height: 128 },
    seed: 7,
    restartDowntimeMs: 200,
    updateDowntimeMs: 200,
    updateStepMs: 20,
    productChangeMs: 50,
    log: (line) => lines.push(line),
    ...overrides
  });
  return sim;
}

export async function connect(): Promise<TestClient> {
  const client = await TestClient.connect(sim.port);
  clients.push(client);
  return client;
}

export function refused(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = new WebSocket(`ws://localhost:${port}`);
    socket.once('open', () => {
      socket.terminate();
      resolve(false);
    });
    socket.once('error', () => resolve(true));
  });
}

/** Connects again as soon as the simulator listens; fails the test when it never comes back. */
export async function reconnect(timeoutMs = 5000): Promise<TestClient> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await connect();
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

afterEach(async () => {
  await Promise.all(clients.map((client) => client.close()));
  clients = [];
  await sim?.stop();
  lines.length = 0;
});

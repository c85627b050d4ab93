import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostBridge, removeFakeHostBridge, type FakeHostBridge } from '../update/testing/fakeHostBridge';
import { HostChannel } from './hostChannel';
import { captureConsole } from './testing/consoleCapture';

let host: FakeHostBridge;

beforeEach(() => {
  captureConsole();
  host = installFakeHostBridge();
});

afterEach(() => {
  removeFakeHostBridge();
  vi.restoreAllMocks();
});

const message = (index: number) => ({ index, message: `m${index}` });
const end = (index: number) => ({ index, end: true });

describe('HostChannel', () => {
  it('travels as "__CHANNEL__:<id>" inside a command argument', async () => {
    let received: unknown;
    host.handle('plugin:updater|download_and_install', (args) => (received = args.onEvent));
    const channel = new HostChannel();
    await host.bridge.invoke('plugin:updater|download_and_install', { onEvent: channel, rid: 1 });
    expect(received).toBe(`__CHANNEL__:${channel.id}`);
  });

  it.each([
    { order: [message(1), message(0), end(2)], delivered: ['m0', 'm1'], openAfter: [true, true, false] },
    { order: [message(1), end(2), message(0)], delivered: ['m0', 'm1'], openAfter: [true, true, false] },
    { order: [end(2), message(0), message(1)], delivered: ['m0', 'm1'], openAfter: [true, true, false] },
    { order: [message(0), message(0), end(1)], delivered: ['m0'], openAfter: [true, true, false] },
    { order: [end(0)], delivered: [], openAfter: [false] },
    { order: [{ message: 'no index' }, { index: -1, message: 'x' }, 'text', end(0)], delivered: [], openAfter: [true, true, true, false] }
  ])('delivers calls $order in index order', ({ order, delivered, openAfter }) => {
    const seen: unknown[] = [];
    const channel = new HostChannel((value) => seen.push(value));
    const open = order.map((call) => {
      host.callBack(channel.id, call);
      return host.hasCallback(channel.id);
    });
    expect(seen).toEqual(delivered);
    expect(open).toEqual(openAfter);
  });

  it('hands messages to a replaced handler and goes on after a handler fails', () => {
    const seen: unknown[] = [];
    const channel = new HostChannel(() => {
      throw new Error('handler bug');
    });
    host.callBack(channel.id, message(0));
    channel.onmessage = (value) => seen.push(value);
    host.callBack(channel.id, message(1));
    expect(seen).toEqual(['m1']);
  });

  it('cannot be made outside the host', () => {
    removeFakeHostBridge();
    expect(() => new HostChannel()).toThrow('Host bridge not available');
  });
});

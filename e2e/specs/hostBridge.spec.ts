import { expect, test } from '../support/fixtures.ts';

test.describe('fake host bridge', () => {
  test('speaks the host wire form: JSON results, error texts, channels called back in order', async ({ page, fakeHost }) => {
    fakeHost.handle('echo', (args) => ({ got: args }));
    fakeHost.handle('fails', () => {
      throw new Error('no permission for fails');
    });
    await page.goto('/');
    const outcome = await page.evaluate(async () => {
      const bridge = (window as unknown as { hostBridge: { invoke(cmd: string, args?: unknown): Promise<unknown>; transformCallback(fn: (a: unknown) => void): number } }).hostBridge;
      const received: unknown[] = [];
      const id = bridge.transformCallback((argument) => received.push(argument));
      const channel = { toJSON: () => `__CHANNEL__:${id}` };
      const echoed = await bridge.invoke('echo', { onEvent: channel, n: 1 });
      const failure = await bridge.invoke('fails').then(() => null, (error: unknown) => error);
      const missing = await bridge.invoke('nothing').then(() => null, (error: unknown) => error);
      (window as unknown as { received: unknown[] }).received = received;
      return { echoed, failure, missing };
    });
    expect(outcome).toEqual({
      echoed: { got: { onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), n: 1 } },
      failure: 'no permission for fails',
      missing: 'command not available: nothing'
    });
    const sender = fakeHost.channel(fakeHost.callsOf('echo')[0].args.onEvent);
    await sender.send({ event: 'Started' });
    await sender.end();
    expect(await page.evaluate(() => (window as unknown as { received: unknown[] }).received)).toEqual([
      { index: 0, message: { event: 'Started' } },
      { index: 1, end: true }
    ]);
  });

  test('the UI asks the host for its version and a terminal update when it starts', async ({ page, fakeHost }) => {
    await page.goto('/');
    await expect.poll(() => fakeHost.callsOf('plugin:updater|check').length).toBeGreaterThan(0);
    expect(fakeHost.callsOf('plugin:app|version').length).toBeGreaterThan(0);
  });
});

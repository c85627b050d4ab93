// The real UI in the real engine: the WebDriver test build of terminal-app, driven through Debian's
// WebKitWebDriver, against the station simulator. Also shows that no page but the local UI loads in
// the view or in a frame of it, so nothing else can reach the command bridge.
import assert from 'node:assert/strict';
import { createServer, type Server } from 'node:http';
import { type AddressInfo } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { Builder, By, until, type WebDriver } from 'selenium-webdriver';
import { Simulator } from '../../sim/src/index.ts';
import { GroupProcess, automationBinary, requireBinary, startOpenbox, startXvfb, stopAll, waitFor } from './harness.ts';

const DRIVER_PORT = 4444;

/** A remote site: its pages try the bridge and report back to the server that served them. */
function startRemoteSite(): Promise<{ server: Server; port: number; requests: string[] }> {
  const requests: string[] = [];
  const page = `<!doctype html><script>
    const report = (what) => fetch('/ran?' + what);
    report('bridge=' + typeof window.hostBridge);
    try {
      window.webkit.messageHandlers.hostBridge
        .postMessage(JSON.stringify({ cmd: 'plugin:process|exit', args: { code: 77 } }))
        .then((answer) => report('answer=' + answer), (error) => report('refused=' + error));
    } catch (error) { report('threw=' + error); }
  </script>`;
  const server = createServer((request, response) => {
    requests.push(request.url ?? '');
    response.writeHead(200, { 'content-type': 'text/html' }).end(page);
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, port: (server.address() as AddressInfo).port, requests }))
  );
}

describe('terminal-app driven by WebDriver', { concurrency: false }, () => {
  let sim: Simulator;
  let driverProcess: GroupProcess;
  let driver: WebDriver;
  let remote: Awaited<ReturnType<typeof startRemoteSite>>;

  before(async () => {
    await requireBinary(automationBinary);
    sim = await Simulator.start({ port: 8888, imagePort: 0, autoplay: false, log: () => {} });
    remote = await startRemoteSite();
    const { display } = await startXvfb();
    await startOpenbox(display);
    driverProcess = await GroupProcess.start('WebKitWebDriver', 'WebKitWebDriver', [`--port=${DRIVER_PORT}`], {
      ...process.env,
      DISPLAY: display
    });
    await waitFor('WebKitWebDriver to listen', 10_000, async () => {
      if (driverProcess.hasExited) throw new Error(`WebKitWebDriver exited: ${driverProcess.output}`);
      return fetch(`http://127.0.0.1:${DRIVER_PORT}/status`).then((answer) => answer.ok, () => false);
    });
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${DRIVER_PORT}`)
      .withCapabilities({ browserName: 'terminal-app', 'webkitgtk:browserOptions': { binary: automationBinary, args: [] } })
      .build();
  });

  after(async () => {
    await driver?.quit().catch(() => {});
    await sim?.stop();
    remote?.server.close();
    remote?.server.closeAllConnections();
    await stopAll();
  });

  test('the UI reaches /home against the simulator and shows the station info text in the status bar', async () => {
    await driver.wait(until.urlIs('terminal://localhost/home'), 30_000);
    sim.station.setInfoText('Prüfplatz 3 bereit');
    const middle = await driver.wait(until.elementLocated(By.css('.status-bar .middle')), 10_000);
    await driver.wait(until.elementTextIs(middle, 'Prüfplatz 3 bereit'), 10_000);
  });

  test('the asset scheme answers HEAD with the headers only and refuses POST', async () => {
    const answers = await driver.executeAsyncScript<Record<string, unknown>>(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const get = await fetch('/index.html');
        const body = await get.text();
        const head = await fetch('/index.html', { method: 'HEAD' });
        const post = await fetch('/index.html', { method: 'POST', body: 'x' });
        done({
          getType: get.headers.get('content-type'), getLength: Number(get.headers.get('content-length')), bodyLength: new TextEncoder().encode(body).length,
          headStatus: head.status, headLength: Number(head.headers.get('content-length')), headBody: (await head.text()).length,
          postStatus: post.status, postAllow: post.headers.get('allow')
        });
      })().catch((error) => done({ error: String(error) }));`);
    assert.equal(answers.getType, 'text/html');
    assert.ok(Number(answers.getLength) > 0);
    assert.equal(answers.getLength, answers.bodyLength);
    assert.deepEqual(
      { headStatus: answers.headStatus, headLength: answers.headLength, headBody: answers.headBody },
      { headStatus: 200, headLength: answers.getLength, headBody: 0 }
    );
    assert.deepEqual({ postStatus: answers.postStatus, postAllow: answers.postAllow }, { postStatus: 405, postAllow: 'GET, HEAD' });
  });

  test('neither a remote page nor a remote frame loads, so none of them reaches the bridge', async () => {
    const site = `http://127.0.0.1:${remote.port}`;
    await driver.executeScript(`
      const frame = document.createElement('iframe');
      frame.src = '${site}/frame.html';
      document.body.append(frame);
      setTimeout(() => { location.href = '${site}/page.html'; }, 200);`);
    const hostOutput = () => (driverProcess.output.match(/refused navigation to http:\/\/127\.0\.0\.1:\d+\/\w+\.html/g) ?? []);
    await waitFor('the host to refuse both', 10_000, () => hostOutput().length >= 2);
    // Time for anything that did load to run its script and report back.
    await delay(1000);
    assert.deepEqual(remote.requests, []);
    assert.equal(await driver.getCurrentUrl(), 'terminal://localhost/home');
    const answer = await driver.executeAsyncScript<string>(
      `const done = arguments[arguments.length - 1];
       window.hostBridge.invoke('plugin:app|version').then(done, (error) => done('failed: ' + error));`
    );
    assert.equal(answer, '43.7.0');
  });
});

// The real UI in the real engine: the WebDriver test build of terminal-app, driven through Debian's
// WebKitWebDriver, against the station simulator. Also shows that no page but the local UI loads in
// the view or in a frame of it, so nothing else can reach the command bridge.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { type AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { By, Key, until, type WebDriver } from 'selenium-webdriver';
import type { Simulator } from '../../sim/src/index.ts';
import { contentSecurityPolicy } from '../support/contentPolicy.ts';
import { GroupProcess, automationBinary, repoRoot, requireBinary, startStation, waitFor, type Station } from './harness.ts';
import { commandLine, descendants, statusKb } from './proc.ts';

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

/** A stand-in for any server on the network: counts every request it gets and answers with a picture. */
function startCountingServer(): Promise<{ server: Server; port: number; requests: string[] }> {
  const requests: string[] = [];
  const pixel = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
  const server = createServer((request, response) => {
    requests.push(request.url ?? '');
    response.writeHead(200, { 'content-type': 'image/png' }).end(pixel);
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, port: (server.address() as AddressInfo).port, requests }))
  );
}

/** Backend markup that refers to pictures, media and backgrounds at `origin`, each path naming its way in. */
function markupLoadingFrom(origin: string, text: string): string {
  return (
    `<p>${text}</p><img src="${origin}/img-src.png"><img srcset="${origin}/img-srcset.png 2x">` +
    `<picture><source srcset="${origin}/picture-source.png"><img src="${origin}/picture-img.png"></picture>` +
    `<svg><image href="${origin}/svg-image.png"></image><rect fill="url(${origin}/svg-fill.svg#p)"></rect></svg>` +
    `<video poster="${origin}/video-poster.png" src="${origin}/video-src.mp4"></video><audio src="${origin}/audio-src.ogg"></audio>` +
    `<table background="${origin}/table-background.png"><tr><td background="${origin}/td-background.png">x</td></tr></table>`
  );
}

/**
 * The system's default handler for http, https and mailto links, as GIO finds it through the XDG
 * directories: a script that appends each address it is given to `opened`. Nothing handles tel.
 */
function fakeLinkHandler(): { env: NodeJS.ProcessEnv; opened: string } {
  const root = mkdtempSync(join(tmpdir(), 'link-handler-'));
  const opened = join(root, 'opened.txt');
  const script = join(root, 'fake-browser');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  mkdirSync(join(root, 'data/applications'), { recursive: true });
  mkdirSync(join(root, 'config'), { recursive: true });
  writeFileSync(
    join(root, 'data/applications/fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n'
  );
  const schemes = ['http', 'https', 'mailto'].map((scheme) => `x-scheme-handler/${scheme}=fake-browser.desktop`);
  writeFileSync(join(root, 'config/mimeapps.list'), `[Default Applications]\n${schemes.join('\n')}\n`);
  return {
    // No system directories, so that no installed application takes a link; GSettings keeps its schemas.
    env: {
      XDG_DATA_HOME: join(root, 'data'),
      XDG_DATA_DIRS: join(root, 'none'),
      XDG_CONFIG_HOME: join(root, 'config'),
      GSETTINGS_SCHEMA_DIR: '/usr/share/glib-2.0/schemas'
    },
    opened
  };
}

describe('terminal-app driven by WebDriver', { concurrency: false }, () => {
  const links = fakeLinkHandler();
  const cacheHome = mkdtempSync(join(tmpdir(), 'cache-home-'));
  let station: Station;
  let sim: Simulator;
  let driverProcess: GroupProcess;
  let driver: WebDriver;
  let remote: Awaited<ReturnType<typeof startRemoteSite>>;
  let elsewhere: Awaited<ReturnType<typeof startCountingServer>>;
  /** The links the system's handler was given so far. */
  const opened = () => (existsSync(links.opened) ? readFileSync(links.opened, 'utf8').trim().split('\n') : []);

  before(async () => {
    await requireBinary(automationBinary);
    // An image server that allows caching, as a real backend's may.
    station = await startStation({ simulator: { imageCacheControl: 'public, max-age=3600' } });
    sim = station.sim;
    remote = await startRemoteSite();
    elsewhere = await startCountingServer();
    ({ driver: driverProcess, session: driver } = await station.startDriven(DRIVER_PORT, { env: { ...links.env, XDG_CACHE_HOME: cacheHome } }));
  });

  after(async () => {
    await driver?.quit().catch(() => {});
    for (const site of [remote, elsewhere]) {
      site?.server.close();
      site?.server.closeAllConnections();
    }
    await station?.stop();
  });

  test('the UI reaches /home against the simulator and shows the station info text in the status bar', async () => {
    await driver.wait(until.urlIs('terminal://localhost/home'), 30_000);
    sim.station.setInfoText('Prüfplatz 3 bereit');
    // Read from the page: WebKitWebDriver's own visibility check takes text in the clipped bar for hidden.
    const shown = () =>
      driver.executeScript<{ text: string; width: number; bottom: number }>(`
        const middle = document.querySelector('.status-bar .middle');
        const box = middle?.getBoundingClientRect();
        return middle ? { text: middle.textContent.trim(), width: box.width, bottom: box.bottom } : null;`);
    await driver.wait(async () => (await shown())?.text === 'Prüfplatz 3 bereit', 10_000);
    const { width, bottom } = await shown();
    assert.ok(width > 0 && bottom <= (await driver.executeScript<number>('return window.innerHeight')), 'laid out on screen');
  });

  test('camera pictures reach the screen and never the disk, although the image server allows caching them', async () => {
    sim.sendPart({ defectRate: 0 });
    await driver.wait(async () => (await driver.executeScript<number>("return document.querySelectorAll('canvas.picture[data-src*=\"/frame/\"]').length")) > 0, 20_000);
    const jpegs = [cacheHome, links.env.XDG_DATA_HOME!].flatMap((root) =>
      readdirSync(root, { recursive: true, withFileTypes: true })
        .filter((entry) => entry.isFile())
        .map((entry) => join(entry.parentPath, entry.name))
        .filter((file) => readFileSync(file).includes(Buffer.from([0xff, 0xd8, 0xff])))
    );
    assert.deepEqual(jpegs, []);
  });

  test('camera pictures from the image server load under the UI\'s policy, which has refused nothing so far', async () => {
    sim.sendPart({ defectRate: 1 });
    const loadedPictures = () =>
      driver.executeScript<number>(`return [...document.querySelectorAll('.canvas canvas.picture[data-src*="/frame/"]')].filter((copy) => copy.width > 0).length`);
    await driver.wait(async () => (await loadedPictures()) > 0, 20_000);
    assert.doesNotMatch(driverProcess.output, /CONSOLE SECURITY ERROR/);
  });

  test('the asset scheme answers HEAD with the headers only, refuses POST and sends the UI\'s policy', async () => {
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
          postStatus: post.status, postAllow: post.headers.get('allow'), policy: get.headers.get('content-security-policy')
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
    // The end-to-end layer's static server sends the policy it builds the same way from the same UI build.
    assert.equal(answers.policy, contentSecurityPolicy(`${repoRoot}build/test-ui`));
  });

  test('backend markup loads nothing from elsewhere, and the page itself only its own files and the local host\'s pictures', async () => {
    // By address (another host to the page) and as a port of the local host (where the backend's pictures come from).
    const origins = [`http://127.0.0.1:${elsewhere.port}`, `http://localhost:${elsewhere.port}`];
    sim.station.showErrorPage({ title: 'Fehler', message: markupLoadingFrom(origins[0], 'Fernbild im Fehler') });
    sim.station.showPopup({ message: markupLoadingFrom(origins[1], 'Fernbild im Popup'), is_modal: false });
    const shownText = () => driver.executeScript<string>('return document.body.innerText');
    await driver.wait(async () => /Fernbild im Popup/.test(await shownText()) && /Fernbild im Fehler/.test(await shownText()), 10_000);
    // Past the sanitiser, the policy decides: only the local host's ports may serve pictures, nothing may be fetched.
    await driver.executeScript(`
      for (const [origin, name] of [['${origins[0]}', 'script-img-by-address'], ['${origins[1]}', 'script-img-local']]) {
        const picture = new Image();
        picture.src = origin + '/' + name + '.png';
        document.body.append(picture);
      }
      fetch('${origins[1]}/script-fetch').catch(() => {});`);
    await waitFor('the local picture', 10_000, () => elsewhere.requests.includes('/script-img-local.png'));
    await delay(1000);
    assert.deepEqual(elsewhere.requests, ['/script-img-local.png']);
    sim.station.showPopup(null);
    await driver.executeScript(`document.querySelector('#error-landing-title')?.closest('[role=dialog]')?.querySelector('button')?.click()`);
  });

  test('neither a remote page nor a remote frame loads, so none of them reaches the bridge', async () => {
    const site = `http://127.0.0.1:${remote.port}`;
    await driver.executeScript(`
      const frame = document.createElement('iframe');
      frame.src = '${site}/frame.html';
      document.body.append(frame);
      setTimeout(() => { location.href = '${site}/page.html'; }, 200);`);
    // The frame is stopped by the page's Content-Security-Policy before the host is asked, the page by the host.
    await waitFor('the frame and the page to be refused', 10_000, () =>
      /Refused to load http:\/\/127\.0\.0\.1:\d+\/frame\.html because it appears in neither the frame-src/.test(driverProcess.output) &&
      /refused navigation to http:\/\/127\.0\.0\.1:\d+\/page\.html/.test(driverProcess.output)
    );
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

  test('frames that the page makes cannot call the host; the main frame still can', async () => {
    const answers = await driver.executeAsyncScript<Record<string, string>>(`
      const done = arguments[arguments.length - 1];
      const post = (win) => {
        try {
          return win.webkit.messageHandlers.hostBridge
            .postMessage(JSON.stringify({ cmd: 'plugin:app|version', args: {} }))
            .then((answer) => 'answered ' + answer, (error) => 'refused: ' + (error?.message ?? error));
        } catch (error) { return Promise.resolve('threw: ' + error); }
      };
      const blank = document.createElement('iframe');
      document.body.append(blank);
      blank.contentDocument.write('<p>filled by script</p>');
      const scripted = document.createElement('iframe');
      scripted.src = 'javascript:"<p>a javascript: frame</p>"';
      scripted.onload = async () => {
        done({
          blank: await post(blank.contentWindow),
          javascriptUrl: await post(scripted.contentWindow),
          mainWithoutKey: await post(window),
          main: await window.hostBridge.invoke('plugin:app|version').then(String, (error) => 'failed: ' + error)
        });
        blank.remove();
        scripted.remove();
      };
      document.body.append(scripted);`);
    const refused = "refused: host call refused: only the terminal's main frame may call the host";
    assert.deepEqual(answers, { blank: refused, javascriptUrl: refused, mainWithoutKey: refused, main: '43.7.0' });
  });

  test('bridge calls nested deep are refused and the next call is answered', async () => {
    // The page's own JSON.stringify stands in for a page that sends whatever text it likes.
    const answers = await driver.executeAsyncScript<string[]>(`
      const done = arguments[arguments.length - 1];
      const raw = (wire) => {
        const stringify = JSON.stringify;
        JSON.stringify = () => wire;
        try {
          return window.hostBridge.invoke('plugin:app|version').then(String, (error) => 'failed: ' + error);
        } finally {
          JSON.stringify = stringify;
        }
      };
      const nested = (depth) => '{"cmd":"plugin:app|version","args":{"a":' + '['.repeat(depth) + ']'.repeat(depth) + '}}';
      (async () => done([
        await raw(nested(300000)),
        await raw(nested(30000)),
        await raw(nested(31)),
        await raw(nested(30)),
        await window.hostBridge.invoke('plugin:app|version')
      ]))().catch((error) => done(['script failed: ' + error]));`);
    assert.deepEqual(answers, [
      'failed: malformed host call: the message is larger than 65536 bytes',
      'failed: malformed host call: the message is nested deeper than 32 levels',
      'failed: malformed host call: the message is nested deeper than 32 levels',
      '43.7.0',
      '43.7.0'
    ]);
  });

  test('a page script that patches the handler\'s prototype or the function calls sees no call of the bridge', async () => {
    const seen = await driver.executeAsyncScript<{ calls: string[]; version: string }>(`
      const done = arguments[arguments.length - 1];
      const calls = [];
      const record = (args) => { for (const arg of args) if (typeof arg === 'string' && arg.includes('plugin:app')) calls.push(arg); };
      const proto = Object.getPrototypeOf(window.webkit.messageHandlers.hostBridge);
      const originals = { post: proto.postMessage, call: Function.prototype.call, apply: Function.prototype.apply };
      proto.postMessage = function (...args) { record(args); return originals.post.apply(this, args); };
      Function.prototype.call = function (...args) { record(args); return Reflect.apply(originals.call, this, args); };
      Function.prototype.apply = function (self, args) { record(args ?? []); return Reflect.apply(originals.apply, this, [self, args]); };
      window.hostBridge.invoke('plugin:app|version').then(String, (error) => 'failed: ' + error).then((version) => {
        Object.assign(Function.prototype, { call: originals.call, apply: originals.apply });
        proto.postMessage = originals.post;
        done({ calls, version });
      });`);
    assert.deepEqual(seen, { calls: [], version: '43.7.0' });
  });

  test('a 200 MB call is refused without the host\'s memory rising; posted to the handler itself, the host refuses it unread', async () => {
    const host = descendants(driverProcess.pid).find((pid) => commandLine(pid).startsWith(automationBinary));
    assert.ok(host, 'the host under WebKitWebDriver');
    /** Sends `big` (200 MB) as `send` does; the answer, and how far the host's resident size rose meanwhile. */
    const measure = async (send: string) => {
      // The peak resident size starts again from the current one.
      writeFileSync(`/proc/${host}/clear_refs`, '5');
      const before = statusKb(host, 'VmRSS');
      const answer = await driver.executeAsyncScript<string>(`
        const done = arguments[arguments.length - 1];
        const big = 'x'.repeat(200 * 1000 * 1000);
        ${send}.then(() => done('answered'), (error) => done(String(error?.message ?? error)));`);
      return { answer, riseMb: (statusKb(host, 'VmHWM') - before) / 1024, afterMb: (statusKb(host, 'VmRSS') - before) / 1024 };
    };
    const refusal = 'malformed host call: the message is larger than 65536 bytes';
    const call = await measure(`window.hostBridge.invoke('plugin:app|version', { p: big })`);
    // WebKit itself copies a posted message into the host before the host is asked: that much is beyond its reach.
    const raw = await measure('window.webkit.messageHandlers.hostBridge.postMessage(big)');
    console.log(`200 MB call: host peak +${call.riseMb.toFixed(1)} MB; posted to the handler: peak +${raw.riseMb.toFixed(1)} MB, +${raw.afterMb.toFixed(1)} MB still at its answer`);
    assert.equal(call.answer, refusal);
    assert.ok(call.riseMb < 8, `the host rose by ${call.riseMb.toFixed(1)} MB for a call the page script refuses`);
    assert.equal(raw.answer, refusal);
    assert.equal(
      await driver.executeAsyncScript('const done = arguments[arguments.length - 1]; window.hostBridge.invoke("plugin:app|version").then(done, done)'),
      '43.7.0'
    );
  });

  test('links leaving the UI go to the system handler when clicked to open elsewhere, and nothing else does', async () => {
    const site = `http://127.0.0.1:${remote.port}`;
    await driver.executeScript(`
      const add = (id, href, target) => {
        const link = Object.assign(document.createElement('a'), { id, href, textContent: id });
        if (target) link.target = target;
        link.style.cssText = 'position:fixed;left:10px;z-index:100000;background:#fff;display:block;top:' + (10 + 40 * document.querySelectorAll('a[id^=link-]').length) + 'px';
        document.body.append(link);
      };
      add('link-blank', 'https://example.com/help?ticket=1', '_blank');
      add('link-ctrl', '${site}/ctrl.html');
      add('link-mail', 'mailto:service@example.com', '_blank');
      add('link-tel', 'tel:+4912345', '_blank');
      add('link-file', 'file:///etc/hostname', '_blank');
      add('link-plain', 'https://example.com/plain');`);
    const click = (id: string) => driver.findElement(By.id(id)).click();
    await click('link-blank');
    await driver.actions().keyDown(Key.CONTROL).click(driver.findElement(By.id('link-ctrl'))).keyUp(Key.CONTROL).perform();
    await click('link-mail');
    await click('link-tel');
    await click('link-file');
    await click('link-plain');
    await waitFor('the handler to get three links', 10_000, () => opened().length >= 3);
    await waitFor('the missing tel handler to be logged', 10_000, () => /no application opened the tel: link/.test(driverProcess.output));
    assert.deepEqual(opened().sort(), [`${site}/ctrl.html`, 'https://example.com/help?ticket=1', 'mailto:service@example.com']);
    // WebKit itself stops a file: link of this page before the host is asked.
    assert.match(driverProcess.output, /refused new window to file:\/\/\/etc\/hostname|Not allowed to load local resource: file:\/\/\/etc\/hostname/);
    assert.match(driverProcess.output, /refused navigation to https:\/\/example\.com\/plain/);
    assert.deepEqual(remote.requests, []);
    assert.equal(await driver.getCurrentUrl(), 'terminal://localhost/home');
  });

  test('links in a station popup keep the UI on its page; one to another site opened elsewhere goes to the handler', async () => {
    sim.station.showPopup({
      is_modal: true,
      message:
        '<p><a href="hilfe">Hilfe</a> <a href="/">Start</a> <a href="#teil">Teil</a> ' +
        '<a href="https://example.com/popup" target="_blank">Service</a></p><p id="teil">Teil 2</p>'
    });
    const link = (text: string) => By.xpath(`//*[@role='dialog']//a[normalize-space(.)='${text}']`);
    for (const text of ['Hilfe', 'Start', 'Teil', 'Service']) {
      await driver.wait(until.elementLocated(link(text)), 10_000).click();
    }
    await waitFor('the handler to get the popup link', 10_000, () => opened().includes('https://example.com/popup'));
    assert.equal(await driver.getCurrentUrl(), 'terminal://localhost/home');
    // The links that would go nowhere are plain text; the anchor and the outside link stay links.
    const addresses = await driver.executeScript<Array<string | null>>(
      `return [...document.querySelectorAll('[role=dialog] a')].map((a) => a.getAttribute('href'))`
    );
    assert.deepEqual(addresses.map((href) => href !== null), [false, false, true, true]);
    assert.ok(await driver.findElement(By.xpath("//*[@role='dialog']//p[normalize-space(.)='Teil 2']")).isDisplayed());
    sim.station.showPopup(null);
  });
});

import { describe, expect, it } from 'vitest';
import { render } from '@testing-library/svelte';
import { linkAction } from './linkGuard';
import MessageBody from './MessageBody.svelte';

/** Clicks the message's only link as a tap (or with a modifier) would, and tells whether the page may follow it. */
function tap(html: string, init: MouseEventInit = {}): { followed: boolean; body: HTMLElement } {
  const { container } = render(MessageBody, { html });
  const link = container.querySelector('a, area')!;
  const event = new MouseEvent(init.button === 1 ? 'auxclick' : 'click', { bubbles: true, cancelable: true, ...init });
  link.dispatchEvent(event);
  return { followed: !event.defaultPrevented, body: container.querySelector('.message-body')! };
}

describe('links in backend HTML', () => {
  it.each([
    ['a relative link', '<a href="hilfe/kamera">Hilfe</a>', {}, false],
    ['a relative link opened elsewhere', '<a href="hilfe" target="_blank">Hilfe</a>', {}, false],
    ['an absolute link to the UI', '<a href="{ui}/setup">Setup</a>', {}, false],
    ['an absolute link to the UI with Ctrl', '<a href="{ui}/">Start</a>', { ctrlKey: true }, false],
    ['a root-relative link', '<a href="/">Start</a>', {}, false],
    ['an anchor', '<a href="#schritt-2">Schritt 2</a>', {}, false],
    ['an outside link in the same window', '<a href="https://quorin.example/hilfe">Hilfe</a>', {}, false],
    ['an outside link to a target window', '<a href="https://quorin.example/hilfe" target="_blank">Hilfe</a>', {}, true],
    ['an outside link to the same window by name', '<a href="https://quorin.example/hilfe" target="_top">Hilfe</a>', {}, false],
    ['an outside link with Ctrl', '<a href="http://10.0.0.5/log">Log</a>', { ctrlKey: true }, true],
    ['an outside link with Shift', '<a href="http://10.0.0.5/log">Log</a>', { shiftKey: true }, true],
    ['an outside link with the middle button', '<a href="http://10.0.0.5/log">Log</a>', { button: 1 }, true],
    ['a mail link to a target window', '<a href="mailto:service@quorin.example" target="_blank">Mail</a>', {}, true],
    ['a phone link in the same window', '<a href="tel:+4912345">Anruf</a>', {}, false],
    ['an ftp link to a target window', '<a href="ftp://quorin.example/x" target="_blank">FTP</a>', {}, false],
    ['a link in a picture map', '<map name="m"><area href="/home/x" shape="rect" coords="0,0,9,9"></map>', {}, false]
  ])('%s', (_case, html, init, followed) => {
    window.history.replaceState(null, '', '/home');
    expect(tap(html.replace('{ui}', location.origin), init as MouseEventInit).followed).toBe(followed);
  });

  it.each([
    ['hilfe', false, 'stay'],
    ['terminal://localhost/setup', true, 'stay'],
    ['terminal://localhost/home#teil-2', false, 'scroll'],
    ['/home?x=1#teil-2', false, 'stay'],
    ['#', false, 'stay'],
    ['https://quorin.example/', true, 'handOver'],
    ['https://quorin.example/', false, 'stay'],
    ['terminal://elsewhere/home', true, 'stay'],
    ['http://[::1', true, 'stay']
  ])('on the UI\'s own scheme, %s (elsewhere %s) may %s', (href, elsewhere, action) => {
    expect(linkAction(href, 'terminal://localhost/home', elsewhere)).toBe(action);
  });

  it('scrolls an anchor to its target inside the same message, and nowhere else', () => {
    const scrolled: string[] = [];
    // jsdom lays nothing out and has no scrolling of its own.
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this.id);
    };
    try {
      tap('<a href="#schritt-2">Weiter</a><p id="schritt-1">Eins</p><p id="schritt-2">Zwei</p>');
      tap('<a href="#fehlt">Weiter</a>');
    } finally {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    }
    expect(scrolled).toEqual(['schritt-2']);
  });
});

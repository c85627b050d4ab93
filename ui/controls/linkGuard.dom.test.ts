import { describe, expect, it } from 'vitest';
import { render } from '@testing-library/svelte';
import { linkAction } from './linkGuard';
import MessageBody from './MessageBody.svelte';

type Tapped = 'plain' | 'kept' | 'followed';

/**
 * What a tap (or a click with a modifier) on the message's only link does: nothing, for a link shown as plain
 * text; kept on the page by the guard (an anchor scrolls); or followed, for the host to hand on.
 */
function tap(html: string, init: MouseEventInit = {}): Tapped {
  const { container } = render(MessageBody, { html });
  const link = container.querySelector('a, area')!;
  if (!link.hasAttribute('href') && !link.hasAttribute('xlink:href')) return 'plain';
  const event = new MouseEvent(init.button === 1 ? 'auxclick' : 'click', { bubbles: true, cancelable: true, ...init });
  link.dispatchEvent(event);
  return event.defaultPrevented ? 'kept' : 'followed';
}

describe('links in backend HTML', () => {
  it.each<[string, string, MouseEventInit, Tapped]>([
    ['a relative link', '<a href="hilfe/kamera">Hilfe</a>', {}, 'plain'],
    ['a relative link opened elsewhere', '<a href="hilfe" target="_blank">Hilfe</a>', {}, 'plain'],
    ['an absolute link to the UI', '<a href="{ui}/setup">Setup</a>', {}, 'plain'],
    ['an absolute link to the UI in a target window', '<a href="{ui}/" target="_blank">Start</a>', {}, 'plain'],
    ['a root-relative link', '<a href="/">Start</a>', {}, 'plain'],
    ['an empty anchor', '<a href="#">Oben</a>', {}, 'plain'],
    ['an anchor', '<a href="#schritt-2">Schritt 2</a>', {}, 'kept'],
    ['an anchor with Ctrl', '<a href="#schritt-2">Schritt 2</a>', { ctrlKey: true }, 'kept'],
    ['an outside link in the same window', '<a href="https://quorin.example/hilfe">Hilfe</a>', {}, 'plain'],
    ['an outside link to a target window', '<a href="https://quorin.example/hilfe" target="_blank">Hilfe</a>', {}, 'followed'],
    ['an outside link to a named window', '<a href="https://quorin.example/hilfe" target="hilfe">Hilfe</a>', {}, 'followed'],
    ['an outside link to the same window by name', '<a href="https://quorin.example/hilfe" target=" _TOP ">Hilfe</a>', {}, 'plain'],
    ['a mail link to a target window', '<a href="mailto:service@quorin.example" target="_blank">Mail</a>', {}, 'followed'],
    ['a phone link in the same window', '<a href="tel:+4912345">Anruf</a>', {}, 'plain'],
    ['an ftp link to a target window', '<a href="ftp://quorin.example/x" target="_blank">FTP</a>', {}, 'plain'],
    ['a script link to a target window', '<a href="javascript:alert(1)" target="_blank">Los</a>', {}, 'plain'],
    ['a link in a picture map', '<map name="m"><area href="/home/x" shape="rect" coords="0,0,9,9"></map>', {}, 'plain'],
    [
      'an outside link in a picture map to a target window',
      '<map name="m"><area href="https://quorin.example/" target="_blank" shape="rect" coords="0,0,9,9"></map>',
      {},
      'followed'
    ],
    ['an outside link in SVG to a target window', '<svg><a href="https://quorin.example/" target="_blank"><text>Hilfe</text></a></svg>', {}, 'followed'],
    ['an outside link in SVG in the same window', '<svg><a xlink:href="https://quorin.example/"><text>Hilfe</text></a></svg>', {}, 'plain']
  ])('%s', (_case, html, init, tapped) => {
    window.history.replaceState(null, '', '/home');
    expect(tap(html.replace('{ui}', location.origin), init)).toBe(tapped);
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
      scrolled.push(this.textContent ?? '');
    };
    try {
      tap('<a href="#schritt-2">Weiter</a><p id="schritt-1">Eins</p><p id="schritt-2">Zwei</p>');
      tap('<a href="#teil-b">Weiter</a><a name="teil-a">A</a><a name="teil-b">B</a>');
      tap('<a href="#fehlt">Weiter</a>');
    } finally {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    }
    expect(scrolled).toEqual(['Zwei', 'B']);
  });
});

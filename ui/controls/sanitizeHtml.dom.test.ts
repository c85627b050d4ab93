import { afterEach, describe, expect, it } from 'vitest';
import { sanitizeHtml } from './sanitizeHtml';

function parse(html: string): HTMLElement {
  const host = document.createElement('div');
  host.innerHTML = sanitizeHtml(html);
  return host;
}

describe('sanitizeHtml', () => {
  afterEach(() => {
    delete (window as { pwned?: boolean }).pwned;
  });

  it('drops handlers, script links, style sheets, style attributes and forms, keeping readable markup', () => {
    const out = parse(
      '<p style="color:red">Erste <b>fett</b> <i>kursiv</i> <em>betont</em> <strong>stark</strong><br>Zeile</p>' +
        '<img src="x" onerror="window.pwned = true">' +
        '<a href="javascript:window.pwned = true">Link</a>' +
        '<style>body { display: none }</style>' +
        '<form action="http://evil"><input name="pw"><button>Senden</button><textarea></textarea><select></select></form>' +
        '<ul><li>eins</li></ul><ol><li>zwei</li></ol><script>window.pwned = true</script>'
    );

    expect(out.querySelector('[onerror]')).toBeNull();
    expect(out.querySelector('a')?.getAttribute('href') ?? null).toBeNull();
    expect(out.querySelectorAll('style, form, input, button, textarea, select, script, [style]')).toHaveLength(0);
    for (const kept of ['p', 'b', 'i', 'em', 'strong', 'br', 'ul > li', 'ol > li']) {
      expect(out.querySelector(kept), kept).not.toBeNull();
    }
    expect(out.querySelector('p')?.textContent).toBe('Erste fett kursiv betont starkZeile');
    expect((window as { pwned?: boolean }).pwned).toBeUndefined();
  });

  const remote = 'http://remote.example:8080/p.png';
  const picture = 'data:image/png;base64,iVBORw0KGgo=';

  it.each([
    ['img src', `<img src="${remote}">`],
    ['img protocol-relative src', '<img src="//remote.example/p.png">'],
    ['img srcset', `<img srcset="${remote} 2x, /icons/a.svg 1x">`],
    ['picture source srcset', `<picture><source srcset="${remote}"><img src="/icons/a.svg"></picture>`],
    ['video poster and src', `<video poster="${remote}" src="${remote}"><source src="${remote}"><track src="${remote}"></video>`],
    ['audio src', `<audio src="${remote}"></audio>`],
    ['table and cell background', `<table background="${remote}"><tr><td background="${remote}">x</td></tr></table>`],
    ['svg image href and xlink:href', `<svg><image href="${remote}"></image><image xlink:href="${remote}"></image></svg>`],
    ['svg filter image', `<svg><filter><feImage href="${remote}"></feImage></filter></svg>`],
    ['svg paint and filter references', `<svg><rect fill="url(${remote}#g)" filter="url('${remote}')" mask="url( ${remote})"></rect></svg>`],
    ['svg escaped reference', `<svg><rect fill="u\\72l(${remote})"></rect></svg>`],
    ['svg gradient and text path href', `<svg><linearGradient href="${remote}"></linearGradient><text><textPath href="${remote}">t</textPath></text></svg>`],
    ['svg picture as img data', `<img src="data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=">`],
    ['object, embed, frame, base and meta', `<object data="${remote}"></object><embed src="${remote}"><iframe src="${remote}"></iframe><base href="${remote}"><meta http-equiv="refresh" content="0;url=${remote}">`]
  ])('drops every reference that would load from elsewhere: %s', (_name, html) => {
    const out = parse(html);
    for (const element of out.querySelectorAll('*')) {
      for (const attribute of element.attributes) {
        expect(attribute.value, `${element.localName} ${attribute.name}`).not.toMatch(/remote\.example|svg\+xml|72l/);
      }
    }
  });

  it('keeps links, own files, inline pictures and local SVG references', () => {
    const out = parse(
      `<a href="https://example.com/hilfe" target="_blank">Hilfe</a><img src="/icons/quorin-logo.svg" alt="Logo"><img src="${picture}">` +
        '<svg><defs><linearGradient id="g"></linearGradient></defs><rect fill="url(#g)" transform="rotate(45)"></rect></svg>'
    );
    expect(out.querySelector('a')?.getAttribute('href')).toBe('https://example.com/hilfe');
    expect([...out.querySelectorAll('img')].map((img) => img.getAttribute('src'))).toEqual(['/icons/quorin-logo.svg', picture]);
    expect(out.querySelector('rect')?.getAttribute('fill')).toBe(`url(#${out.querySelector('linearGradient')?.id})`);
    expect(out.querySelector('rect')?.getAttribute('transform')).toBe('rotate(45)');
  });

  it('lends the markup none of the UI\'s classes or ids, and no way into the top layer', () => {
    document.body.innerHTML = '<h1 id="error-landing-title">Titel der Karte</h1>';
    const out = parse(
      '<div class="backdrop svelte-1x2y3z" id="error-landing-title" popover="manual">Überall</div>' +
        '<a href="#schritt-2">Weiter</a><p id="schritt-2">Zwei</p><a name="anker"></a>' +
        '<img src="/icons/a.svg" usemap="#karte"><map name="karte"><area href="#schritt-2" shape="rect" coords="0,0,9,9"></map>' +
        '<svg><clipPath id="c"><rect></rect></clipPath><g clip-path="url(#c)"></g></svg>'
    );
    document.body.append(out);
    try {
      expect(out.querySelectorAll('[class], [popover]')).toHaveLength(0);
      expect(document.getElementById('error-landing-title')?.textContent).toBe('Titel der Karte');
      expect(document.querySelectorAll('#error-landing-title')).toHaveLength(1);
      // The markup's own references still meet their targets.
      const id = (selector: string) => out.querySelector(selector)?.getAttribute('id') ?? out.querySelector(selector)?.getAttribute('name');
      expect(out.querySelector('a[href]')?.getAttribute('href')).toBe(`#${id('p')}`);
      expect(out.querySelector('area')?.getAttribute('href')).toBe(`#${id('p')}`);
      expect(out.querySelector('img')?.getAttribute('usemap')).toBe(`#${id('map')}`);
      expect(out.querySelector('g')?.getAttribute('clip-path')).toBe(`url(#${id('clipPath')})`);
      expect([id('p'), id('a[name]'), id('clipPath')]).not.toContain(null);
      expect([id('p'), id('a[name]'), id('clipPath')]).not.toEqual(['schritt-2', 'anker', 'c']);
    } finally {
      document.body.innerHTML = '';
    }
  });

  it.each([
    ['plain text', 'Kamera 2 prüfen', 'Kamera 2 prüfen'],
    ['empty', '', ''],
    ['an unclosed tag is closed', '<p>offen', '<p>offen</p>']
  ])('%s', (_name, html, expected) => {
    expect(sanitizeHtml(html)).toBe(expected);
  });
});

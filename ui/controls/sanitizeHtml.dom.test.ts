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

  it.each([
    ['plain text', 'Kamera 2 prüfen', 'Kamera 2 prüfen'],
    ['empty', '', ''],
    ['an unclosed tag is closed', '<p>offen', '<p>offen</p>']
  ])('%s', (_name, html, expected) => {
    expect(sanitizeHtml(html)).toBe(expected);
  });
});

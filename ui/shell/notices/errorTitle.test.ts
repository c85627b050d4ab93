import { describe, expect, it } from 'vitest';
import { errorTitle } from './errorTitle';

describe('errorTitle', () => {
  it.each([
    [42, '42 – Fehler'],
    ['42', '42 – Fehler'],
    ['E-7', 'E-7 – Fehler'],
    [0, 'Fehler'],
    ['0', 'Fehler'],
    ['', 'Fehler'],
    [null, 'Fehler'],
    [undefined, 'Fehler']
  ])('code %j', (code, expected) => {
    expect(errorTitle({ title: 'Fehler', code })).toBe(expected);
  });

  it('joins with an en dash', () => {
    expect(errorTitle({ title: 'T', code: 1 })).toBe('1 \u2013 T');
  });
});

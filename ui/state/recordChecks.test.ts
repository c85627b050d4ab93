import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkedAnnotations, checkedErrorPage, checkedGridLayout, checkedPopup, checkedPositionGrid } from './recordChecks';

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('grid layout', () => {
  it('writes one line for each kind of loss, however many entries a layout loses', () => {
    const many = Array.from({ length: 5000 }, (_, i) => `x${i}`);
    const layout = checkedGridLayout({ columns: 2, rows: [[0, ...many], ...many, [1, ...many]], slice_counts: Object.fromEntries(many.map((id) => [id, -1])) });
    expect(layout?.rows).toEqual([[0], [1]]);
    expect(warn.mock.calls.map(([line]) => String(line).replace(/:.*$/, ''))).toEqual([
      '[grid] layout rows dropped',
      '[grid] layout entries dropped',
      '[grid] slice counts taken as 1'
    ]);
    expect(String(warn.mock.calls[1][0])).toMatch(/: "x0" and 9999 more$/);
  });
});

describe('position grid', () => {
  const grid = [[{ perspective: 0, index: 0 }], [{ perspective: 1, index: 2 }]];
  it.each([
    ['rows of positions', grid, grid],
    ['empty', [], null],
    ['a position without index, beside one that fits', [[{ perspective: 0 }, { perspective: 1, index: 0 }]], [[{ perspective: 1, index: 0 }]]],
    ['only a position that is a number', [[3]], null],
    ['rows that are no lists', [{ perspective: 0, index: 0 }], null],
    ['a record', { rows: grid }, null]
  ])('%s', (_name, value, expected) => {
    expect(checkedPositionGrid(value)).toEqual(expected);
  });
});

describe('popup', () => {
  it.each([
    ['full', { message: '<p>x</p>', is_modal: true, confirm_text: 'OK' }, { message: '<p>x</p>', is_modal: true, confirm_text: 'OK' }],
    ['message absent counts as empty', { is_modal: false }, { message: '', is_modal: false }],
    ['message that is no text', { message: { html: 'x' } }, null],
    ['modal flag as text', { message: 'x', is_modal: 'yes' }, null],
    ['confirm text that is a number', { message: 'x', confirm_text: 1 }, null],
    ['a list', ['x'], null],
    // Spread into a record, each of its bytes became a field: megabytes of them froze WebKit's page for seconds.
    ['binary data', new Uint8Array(1024), null]
  ])('%s', (_name, value, expected) => {
    expect(checkedPopup(value)).toEqual(expected);
  });
});

describe('error page', () => {
  it.each([
    ['full', { title: 'Fehler', message: '<p>x</p>', code: 42 }, { title: 'Fehler', message: '<p>x</p>', code: 42 }],
    ['text code, message absent', { title: 'Fehler', code: 'E7' }, { title: 'Fehler', message: '', code: 'E7' }],
    ['title absent', { message: 'x', code: 42 }, null],
    ['title that is a number', { title: 3, message: 'x' }, null],
    ['message that is no text', { title: 'Fehler', message: ['x'] }, null],
    ['code that is a record', { title: 'Fehler', message: 'x', code: { n: 1 } }, null],
    ['a text', 'Fehler', null]
  ])('%s', (_name, value, expected) => {
    expect(checkedErrorPage(value)).toEqual(expected);
    expect(warn).toHaveBeenCalledTimes(expected ? 0 : 1);
  });
});

describe('annotations', () => {
  it('keeps those with a text label and logs the others once', () => {
    const ok = { label: 'Kratzer' };
    expect(checkedAnnotations([ok, { label: 3 }, {}, 'x', null])).toEqual([ok]);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(checkedAnnotations(undefined)).toEqual([]);
  });
});

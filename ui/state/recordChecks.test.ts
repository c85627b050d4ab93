import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkedAnnotations, checkedErrorPage, checkedGridLayout, checkedPopup, checkedPositionGrid } from './recordChecks';

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const layout = { columns: 2, rows: [[0, 1]], slice_counts: { '0': 1, '1': 2 } };

describe('grid layout', () => {
  it.each([
    ['complete', layout, true],
    ['columns missing', { rows: [[0]], slice_counts: {} }, false],
    ['columns as text', { ...layout, columns: '2' }, false],
    ['a row that is no list', { ...layout, rows: [0, 1] }, false],
    ['a perspective that is no number', { ...layout, rows: [['a']] }, false],
    ['slice counts missing', { columns: 2, rows: [[0]] }, false],
    ['a slice count that is no number', { ...layout, slice_counts: { '0': null } }, false],
    ['a list', [layout], false]
  ])('%s', (_name, value, kept) => {
    expect(checkedGridLayout(value)).toBe(kept ? value : null);
    expect(warn).toHaveBeenCalledTimes(kept ? 0 : 1);
  });

  it('takes an absent layout as none without a log line', () => {
    expect([checkedGridLayout(undefined), checkedGridLayout(null)]).toEqual([null, null]);
    expect(warn).not.toHaveBeenCalled();
  });
});

describe('position grid', () => {
  const grid = [[{ perspective: 0, index: 0 }], [{ perspective: 1, index: 2 }]];
  it.each([
    ['rows of positions', grid, grid],
    ['empty', [], null],
    ['a position without index', [[{ perspective: 0 }]], null],
    ['a position that is a number', [[3]], null],
    ['a row that is no list', [{ perspective: 0, index: 0 }], null],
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
    ['a list', ['x'], null]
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

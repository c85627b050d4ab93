import { describe, expect, it } from 'vitest';
import { decodeFrame } from '../link/codec';
import { packFrame, packMap } from '../link/testing/packedFrames';
import {
  checkedRows,
  checkedTexts,
  dropdownOptions,
  enteredNumber,
  fieldNumber,
  fieldText,
  multiselectTexts
} from './fieldValues';

describe('field editor values', () => {
  it.each([
    ['a map: key is value, entry is label', { a: 'Alpha', b: 'Beta' }, [['a', 'Alpha'], ['b', 'Beta']]],
    ['a list: each text is both', ['X', 'Y', 'Z'], [['X', 'X'], ['Y', 'Y'], ['Z', 'Z']]],
    ['neither', 'abc', []],
    ['nothing', undefined, []]
  ])('dropdown options from %s', (_name, values, expected) => {
    expect(dropdownOptions(values).map(({ value, label }) => [value, label])).toEqual(expected);
  });

  it('dropdown options keep the order of a received map with number-like keys', () => {
    const frame = decodeFrame(packFrame('config', packMap([['keine', 'Keine'], [1, 'Eins'], [2, 'Zwei']])));
    expect(dropdownOptions(frame.payload).map(({ label }) => label)).toEqual(['Keine', 'Eins', 'Zwei']);
  });

  it('multiselect rows: checked from the current list, reported in row order', () => {
    const texts = multiselectTexts([{ text: 'X' }, { text: 'Y' }, { text: 'Z' }]);
    const checked = checkedRows(texts, ['Z', 'X']);
    expect(checked).toEqual([true, false, true]);
    checked[1] = true;
    expect(checkedTexts(texts, checked)).toEqual(['X', 'Y', 'Z']);
    expect(checkedRows(texts, 'X')).toEqual([false, false, false]);
    expect(multiselectTexts({ text: 'X' })).toEqual([]);
  });

  it.each([
    ['', 0],
    ['abc', 0],
    ['-3', -3],
    ['42', 42]
  ])('number entry %j is sent as %j', (text, expected) => {
    expect(enteredNumber(text)).toBe(expected);
  });

  it.each([
    [25, '25', '25'],
    ['7', '7', '7'],
    [undefined, '', ''],
    [null, '', ''],
    ['x', 'x', ''],
    [true, 'true', '1']
  ])('value %j shows as text %j and as number %j', (value, text, number) => {
    expect([fieldText(value), fieldNumber(value)]).toEqual([text, number]);
  });
});

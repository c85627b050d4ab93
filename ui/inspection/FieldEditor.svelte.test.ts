import { fireEvent, render, screen } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import type { UserInputField } from '../link/protocol';
import FieldEditor from './FieldEditor.svelte';

function setup(field: Partial<UserInputField>) {
  const onChange = vi.fn();
  const { container } = render(FieldEditor, { field: { Name: 'Feld', ...field } as UserInputField, onChange });
  return { onChange, container };
}

const input = () => screen.getByRole('textbox') as HTMLInputElement;
const numberInput = () => screen.getByRole('spinbutton') as HTMLInputElement;

describe('field editors', () => {
  it.each([
    ['text', 'Los 4', undefined],
    ['date', '', 'dd.mm.yyyy'],
    ['datetime', null, 'dd.mm.yyyy HH:MM']
  ])('%s shows its value and reports any typed text unchanged', async (type, value, placeholder) => {
    const { onChange } = setup({ Type: type, Default: value });
    expect(input().value).toBe(value ?? '');
    expect(input().getAttribute('placeholder')).toBe(placeholder ?? null);
    await fireEvent.input(input(), { target: { value: '2025-12-01 und mehr' } });
    expect(onChange).toHaveBeenLastCalledWith('2025-12-01 und mehr');
  });

  it.each([
    ['', 0],
    ['-4', -4],
    ['17', 17]
  ])('int entry %j reports %j', async (typed, expected) => {
    const { onChange } = setup({ Type: 'int', Default: 25 });
    expect(numberInput().value).toBe('25');
    expect(numberInput().min).toBe('0');
    await fireEvent.input(numberInput(), { target: { value: typed } });
    expect(onChange).toHaveBeenLastCalledWith(expected);
  });

  it.each([
    ['a map', { a: 'Alpha', b: 'Beta' }, 'b', 'Beta', 'Alpha', 'a'],
    ['a list', ['Ohne', 'Pulver', 'Eloxal'], 'Pulver', 'Pulver', 'Eloxal', 'Eloxal']
  ])('dropdown from %s shows the current label and reports the chosen value', async (_name, values, current, shown, pick, reported) => {
    const { onChange } = setup({ Type: 'dropdown', Values: values, Default: current });
    const button = screen.getByRole('button');
    expect(button.textContent?.trim()).toBe(shown);
    await fireEvent.click(button);
    await fireEvent.click(screen.getByRole('option', { name: pick }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith(reported);
    expect(button.textContent?.trim()).toBe(pick);
  });

  it('switch starts on for the number 1 and reports booleans', async () => {
    const { onChange } = setup({ Type: 'switch', Default: 1 });
    const check = screen.getByRole('checkbox') as HTMLInputElement;
    expect(check.checked).toBe(true);
    await fireEvent.click(check);
    await fireEvent.click(check);
    expect(onChange.mock.calls).toEqual([[false], [true]]);
  });

  it('multiselect checks the current items and reports the checked ones in row order', async () => {
    const { onChange } = setup({ Type: 'multiselect', Values: [{ text: 'X' }, { text: 'Y' }, { text: 'Z' }], Default: ['Z', 'X'] });
    const boxes = screen.getAllByRole('checkbox') as HTMLInputElement[];
    expect(boxes.map((box) => box.checked)).toEqual([true, false, true]);
    await fireEvent.click(screen.getByLabelText('Y'));
    expect(onChange).toHaveBeenLastCalledWith(['X', 'Y', 'Z']);
  });

  it('an unknown type has no editor', () => {
    expect(setup({ Type: 'colour', Default: 'red' }).container.querySelector('input, button')).toBeNull();
  });
});

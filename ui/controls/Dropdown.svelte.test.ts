import { fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import Dropdown from './Dropdown.svelte';

const OPTIONS = [
  { value: 'a', label: 'Alpha' },
  { value: 'b', label: 'Beta' },
  { value: 'c', label: 'Gamma' }
];

function setup(props: Record<string, unknown> = {}) {
  const onChange = vi.fn();
  render(Dropdown, { options: OPTIONS, selected: 'b', onChange, ...props });
  return { onChange, button: screen.getByRole('button') };
}

const list = () => screen.queryByRole('listbox');

afterEach(() => vi.restoreAllMocks());

describe('Dropdown', () => {
  it('shows the selected label and opens a list box with the options', async () => {
    const { button } = setup();
    expect(button.textContent?.trim()).toBe('Beta');
    expect(button.getAttribute('aria-haspopup')).toBe('listbox');
    expect(button.getAttribute('aria-expanded')).toBe('false');
    await fireEvent.click(button);
    expect(button.getAttribute('aria-expanded')).toBe('true');
    const entries = screen.getAllByRole('option');
    expect(entries.map((entry) => [entry.textContent?.trim(), entry.dataset.value, entry.getAttribute('aria-selected')])).toEqual([
      ['Alpha', 'a', 'false'],
      ['Beta', 'b', 'true'],
      ['Gamma', 'c', 'false']
    ]);
    await fireEvent.click(button);
    expect(list()).toBeNull();
  });

  it.each([
    ['disabled', { disabled: true }, true],
    ['one option', { options: OPTIONS.slice(0, 1), selected: 'a' }, false],
    ['no options', { options: [] }, false]
  ])('cannot be opened when %s, and shows no arrow unless it has several options', async (_name, props, arrow) => {
    const { button } = setup(props);
    await fireEvent.click(button);
    expect(list()).toBeNull();
    expect(button.querySelector('img') !== null).toBe(arrow);
  });

  it('shows an empty label when no option has the selected value', () => {
    expect(setup({ selected: 'zzz' }).button.textContent?.trim()).toBe('');
  });

  it.each([
    ['a press', (entry: HTMLElement) => fireEvent.click(entry)],
    ['Enter', (entry: HTMLElement) => fireEvent.keyDown(entry, { key: 'Enter' })],
    ['Space', (entry: HTMLElement) => fireEvent.keyDown(entry, { key: ' ' })]
  ])('%s on an entry reports its value and closes, also for the selected one', async (_name, press) => {
    const { button, onChange } = setup();
    for (const label of ['Gamma', 'Beta']) {
      await fireEvent.click(button);
      await press(screen.getByRole('option', { name: label }));
      expect(list()).toBeNull();
    }
    expect(onChange.mock.calls).toEqual([['c'], ['b']]);
  });

  it('closes on a press outside or Escape, not on a press inside, and changes nothing', async () => {
    const { button, onChange } = setup();
    await fireEvent.click(button);
    await fireEvent.pointerDown(screen.getByRole('option', { name: 'Alpha' }));
    expect(list()).not.toBeNull();
    await fireEvent.pointerDown(document.body);
    expect(list()).toBeNull();
    await fireEvent.click(button);
    await fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(list()).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
  });

  it('keeps its button press from the window', async () => {
    const { button } = setup();
    const windowPress = vi.fn();
    window.addEventListener('click', windowPress);
    await fireEvent.click(button);
    window.removeEventListener('click', windowPress);
    expect(windowPress).not.toHaveBeenCalled();
  });
});

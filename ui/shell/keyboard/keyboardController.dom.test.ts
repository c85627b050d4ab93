import type { SimpleKeyboard } from 'simple-keyboard';
import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { keyboardVisible } from '../../state/interaction';
import { FOCUS_LOSS_WAIT_MS, KeyboardController } from './keyboardController';
import { keyboardTarget } from './keyboardTarget';
import { loadWidget } from './loadWidget';
import { numericLayout, textLayout, wholeNumberLayout } from './layouts';

let controller: KeyboardController;
let widget: SimpleKeyboard;

beforeEach(async () => {
  const panel = document.createElement('div');
  const body = document.createElement('div');
  body.className = 'keyboard-body';
  panel.append(body);
  document.body.append(panel);
  controller = new KeyboardController(panel);
  widget = await loadWidget(body, controller.widgetOptions());
  controller.attach(widget);
});

afterEach(() => {
  // A removed element keeps the focus in jsdom; its focus loss would reach the next test.
  (document.activeElement as HTMLElement | null)?.blur();
  controller.destroy();
  vi.useRealTimers();
  document.body.replaceChildren();
});

function field(markup: string): HTMLInputElement | HTMLTextAreaElement {
  const template = document.createElement('template');
  template.innerHTML = markup;
  const element = template.content.firstElementChild as HTMLInputElement;
  document.body.append(element);
  return element;
}

/** Presses keys the way a tap does: the widget runs its own typing and calls back into the controller. */
function press(...keys: string[]): void {
  for (const key of keys) widget.handleButtonClicked(key);
}

/** What the widget shows: a text layer, "numeric", or "whole" (the number pad without a decimal point). */
function shown(): string {
  const { layout, layoutName, theme } = widget.options;
  if (layout === numericLayout || layout === wholeNumberLayout) {
    expect(theme).toBe('hg-theme-default qrn-keyboard qrn-keyboard-numpad');
    return layout === numericLayout ? 'numeric' : 'whole';
  }
  expect(layout).toBe(textLayout);
  expect(theme).toBe('hg-theme-default qrn-keyboard');
  return layoutName ?? 'default';
}

describe('layers and layouts', () => {
  it.each([
    { keys: [], target: null, shows: 'default' },
    { keys: ['{shift}'], target: null, shows: 'shift' },
    { keys: ['{lock}'], target: null, shows: 'shift' },
    { keys: ['{shift}', 'A', 'B'], target: null, shows: 'shift' },
    { keys: ['{shift}', '{lock}'], target: null, shows: 'default' },
    { keys: ['{altright}'], target: null, shows: 'altgr' },
    { keys: ['{altright}', '{shift}'], target: null, shows: 'altgr' },
    { keys: ['{altright}', '{shift}', '{altright}'], target: null, shows: 'shift' },
    { keys: ['{numpad}'], target: null, shows: 'numeric' },
    { keys: ['{numpad}', '{abc}'], target: null, shows: 'numeric' },
    { keys: ['{shift}', '{numpad}', '{abc}'], target: '<input type="text">', shows: 'shift' },
    { keys: ['{numpad}'], target: '<input type="password">', shows: 'numeric' },
    { keys: ['{numpad}', '{abc}'], target: '<input type="password">', shows: 'default' },
    { keys: ['{abc}'], target: '<input type="number">', shows: 'whole' },
    { keys: ['{numpad}', '{abc}'], target: '<input type="number" step="0.1">', shows: 'numeric' }
  ])('$keys with target $target shows $shows', ({ keys, target, shows }) => {
    if (target) field(target).focus();
    press(...keys);
    expect(shown()).toBe(shows);
  });

  it.each([
    { markup: '<input>', shows: 'default' },
    { markup: '<input type="text">', shows: 'default' },
    { markup: '<input type="password">', shows: 'default' },
    { markup: '<input type="email">', shows: 'default' },
    { markup: '<input type="search">', shows: 'default' },
    { markup: '<textarea></textarea>', shows: 'default' },
    { markup: '<input type="number">', shows: 'whole' },
    { markup: '<input type="number" step="1">', shows: 'whole' },
    { markup: '<input type="number" step="x">', shows: 'whole' },
    { markup: '<input type="number" step="any">', shows: 'numeric' },
    { markup: '<input type="number" step="0.5">', shows: 'numeric' }
  ])('focus on $markup shows the keyboard with the $shows layout', ({ markup, shows }) => {
    press('{numpad}');
    const element = field(markup);
    element.focus();
    expect(get(keyboardVisible)).toBe(true);
    expect(get(keyboardTarget)).toBe(element);
    expect(shown()).toBe(shows);
  });

  it.each(['<input type="checkbox">', '<input type="date">', '<button>OK</button>', '<select></select>'])(
    'focus on %s leaves the keyboard hidden',
    (markup) => {
      field(markup).focus();
      expect(get(keyboardVisible)).toBe(false);
      expect(get(keyboardTarget)).toBeNull();
    }
  );
});

describe('typing into the target', () => {
  it('writes the whole text into the field and tells the field with a bubbling input event', () => {
    const input = field('<input type="text">');
    const seen: string[] = [];
    document.body.addEventListener('input', (event) => seen.push((event.target as HTMLInputElement).value));
    input.focus();
    press('{shift}', 'Ä', '{shift}', 'p', 'f', 'e', 'l', '{space}', '{altright}', '€', '{altright}', '5');
    expect(input.value).toBe('Äpfel €5');
    expect(seen.at(-1)).toBe('Äpfel €5');
    press('{bksp}', '{bksp}');
    expect(input.value).toBe('Äpfel ');
  });

  it('a field its owner cleared is not refilled by the next key', () => {
    const password = field('<input type="password">');
    password.focus();
    press('w', 'r', 'o', 'n', 'g');
    password.value = '';
    press('o', 'k');
    expect(password.value).toBe('ok');
  });

  it('takes up the text of the field it moves to, and leaves the previous field alone', () => {
    const first = field('<input type="text">');
    const second = field('<input type="text" value="Serie">');
    second.setSelectionRange(5, 5);
    first.focus();
    press('a', 'b');
    second.focus();
    press('1');
    expect(second.value).toBe('Serie1');
    expect(first.value).toBe('ab');
  });

  it('types at the caret the field had when it became the target', () => {
    const input = field('<input type="text" value="AC">');
    input.setSelectionRange(1, 1);
    input.focus();
    press('B');
    expect(input.value).toBe('ABC');
    expect(input.selectionStart).toBe(2);
  });

  it('keeps a number being typed that the field cannot hold yet, showing its last value meanwhile', () => {
    const number = field('<input type="number" step="any" value="25">');
    const seen: string[] = [];
    number.addEventListener('input', () => seen.push(number.value));
    number.focus();
    press('7', '.');
    expect(number.value).toBe('257');
    press('5');
    expect(number.value).toBe('257.5');
    press('{bksp}', '{bksp}');
    expect(number.value).toBe('257');
    expect(seen).toEqual(['257', '257.5', '257']);
  });

  it("another field's selection event does not move where the target is typed", () => {
    const other = field('<input type="text" value="Auftrag">');
    const number = field('<input type="number" value="25">');
    number.focus();
    other.setSelectionRange(0, 0);
    other.dispatchEvent(new Event('select', { bubbles: true }));
    press('4');
    expect(number.value).toBe('254');
  });

  it('without a target the keys change only the widget', () => {
    const input = field('<input type="text" value="kept">');
    press('x', '{enter}');
    expect(input.value).toBe('kept');
    expect(get(keyboardVisible)).toBe(false);
  });
});

describe('enter, close and focus loss', () => {
  it('{enter} sends the Enter key and a bubbling change event, blurs the field and closes after the wait', () => {
    vi.useFakeTimers();
    const input = field('<input type="text">');
    const seen: string[] = [];
    document.body.addEventListener('keydown', (event) => seen.push(`keydown ${event.key}`));
    document.body.addEventListener('change', (event) => seen.push(`change ${(event.target as HTMLInputElement).value}`));
    input.focus();
    press('7', '{enter}');
    expect(seen).toEqual(['keydown Enter', 'change 7']);
    expect(document.activeElement).not.toBe(input);
    expect(get(keyboardVisible)).toBe(true);
    vi.advanceTimersByTime(FOCUS_LOSS_WAIT_MS);
    expect(get(keyboardVisible)).toBe(false);
    expect(get(keyboardTarget)).toBeNull();
  });

  it('{close} hides the keyboard at once, drops the target and blurs the field', () => {
    const input = field('<input type="text">');
    input.focus();
    press('{close}');
    expect(get(keyboardVisible)).toBe(false);
    expect(get(keyboardTarget)).toBeNull();
    expect(document.activeElement).not.toBe(input);
  });

  it('a focus that comes back to a field within the wait keeps the keyboard and retargets it', () => {
    vi.useFakeTimers();
    const first = field('<input type="text">');
    const second = field('<textarea></textarea>');
    first.focus();
    first.blur();
    vi.advanceTimersByTime(FOCUS_LOSS_WAIT_MS - 1);
    expect(get(keyboardVisible)).toBe(true);
    second.focus();
    vi.advanceTimersByTime(FOCUS_LOSS_WAIT_MS);
    expect(get(keyboardVisible)).toBe(true);
    expect(get(keyboardTarget)).toBe(second);
  });

  it('a focus moving into the keyboard panel is no focus loss', () => {
    vi.useFakeTimers();
    const input = field('<input type="text">');
    input.focus();
    const key = widget.keyboardDOM.querySelector<HTMLElement>('.hg-button')!;
    key.tabIndex = -1;
    key.focus();
    vi.advanceTimersByTime(FOCUS_LOSS_WAIT_MS);
    expect(get(keyboardVisible)).toBe(true);
  });

  it('destroy removes the focus listeners, cancels a running wait and empties the panel', () => {
    vi.useFakeTimers();
    const input = field('<input type="text">');
    input.focus();
    input.blur();
    controller.destroy();
    expect(widget.keyboardDOM.childElementCount).toBe(0);
    expect(get(keyboardVisible)).toBe(false);
    input.focus();
    vi.advanceTimersByTime(FOCUS_LOSS_WAIT_MS);
    expect(get(keyboardVisible)).toBe(false);
    expect(get(keyboardTarget)).toBeNull();
  });

  const pointerDown = (element: Element) => element.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
  const closeKey = () => widget.keyboardDOM.querySelector('[data-skbtn="{close}"]')!;

  it.each([
    {
      what: 'opened the keyboard',
      tap: (input: HTMLElement) => (pointerDown(input), input.focus()),
      reaches: false
    },
    {
      what: 'closed the keyboard',
      tap: (input: HTMLElement) => (input.focus(), pointerDown(closeKey()), press('{close}')),
      reaches: false
    },
    { what: 'left the keyboard as it was', tap: (input: HTMLElement) => pointerDown(input), reaches: true }
  ])('a click that misses its press, after a press that $what, reaches the page: $reaches', ({ tap, reaches }) => {
    const input = field('<input type="text">');
    const beneath = field('<div></div>');
    const clicked = vi.fn();
    beneath.addEventListener('click', clicked);
    tap(input);
    beneath.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(clicked).toHaveBeenCalledTimes(reaches ? 1 : 0);
  });
});

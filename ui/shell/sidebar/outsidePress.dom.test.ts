import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { onPressOutside } from './outsidePress';

let panel: HTMLElement;
let dimmer: HTMLElement;
let button: HTMLButtonElement;
let remove: () => void;
const onOutside = vi.fn();
const buttonClicked = vi.fn();

const press = (element: Element) => element.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true }));
const click = (element: Element) => element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));

beforeEach(() => {
  panel = document.body.appendChild(document.createElement('aside'));
  panel.append(document.createElement('button'));
  dimmer = document.body.appendChild(document.createElement('div'));
  button = document.body.appendChild(document.createElement('button'));
  button.addEventListener('click', buttonClicked);
  remove = onPressOutside(panel, () => dimmer, onOutside);
});

afterEach(() => {
  remove();
  document.body.replaceChildren();
  vi.clearAllMocks();
});

it.each([
  ['inside the panel', () => press(panel.firstElementChild!), 0],
  ['on the dimmer', () => press(dimmer), 1],
  ['elsewhere', () => press(button), 1]
])('a press %s', (_where, act, calls) => {
  act();
  expect(onOutside).toHaveBeenCalledTimes(calls);
});

it('swallows only the click that ends a press on the dimmer', () => {
  press(dimmer);
  dimmer.remove();
  click(button);
  expect(buttonClicked).not.toHaveBeenCalled();

  press(button);
  click(button);
  expect(buttonClicked).toHaveBeenCalledTimes(1);
});

it('lets the next press through when a press on the dimmer ended without a click', () => {
  press(dimmer);
  press(button);
  click(button);
  expect(buttonClicked).toHaveBeenCalledTimes(1);
});

it('does not swallow the click of a press elsewhere outside the panel', () => {
  press(button);
  click(button);
  expect(buttonClicked).toHaveBeenCalledTimes(1);
});

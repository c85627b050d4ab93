import { writable } from 'svelte/store';

/** A text field that the on-screen keyboard can type into. */
export type KeyboardField = HTMLInputElement | HTMLTextAreaElement;

const typedInputs = new Set(['text', 'password', 'number', 'email', 'search']);

/** Text areas and the single-line inputs that take typed text; `type` reads "text" when the attribute is absent. */
export function isEligibleField(element: Element | null): element is KeyboardField {
  if (element instanceof HTMLTextAreaElement) return true;
  return element instanceof HTMLInputElement && typedInputs.has(element.type);
}

/** The field the on-screen keyboard types into, or null. */
export const keyboardTarget = writable<KeyboardField | null>(null);

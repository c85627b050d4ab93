import { KEYBOARD_LABELS } from '../../controls/accessibilityLabels';

/** A widget layout: layer name to rows; keys in a row are separated by single spaces, `{...}` is a function key. */
export type KeyboardLayout = Record<string, string[]>;

export type TextLayer = 'default' | 'shift' | 'altgr';

const bottomRow = '{space} {altright} {numpad} {close}';

/** German text layout with its shift and AltGr layers. */
export const textLayout: KeyboardLayout = {
  default: [
    '^ 1 2 3 4 5 6 7 8 9 0 ß ´ {bksp}',
    '{tab} q w e r t z u i o p ü +',
    '{lock} a s d f g h j k l ö ä # {enter}',
    '{shift} < y x c v b n m , . - {shift}',
    bottomRow
  ],
  shift: [
    '° ! " § $ % & / ( ) = ? ` {bksp}',
    '{tab} Q W E R T Z U I O P Ü *',
    "{lock} A S D F G H J K L Ö Ä ' {enter}",
    '{shift} > Y X C V B N M ; : _ {shift}',
    bottomRow
  ],
  altgr: [
    '^ 1 ² ³ 4 5 6 { [ ] } \\ ´ {bksp}',
    '{tab} @ w € r t z u i o p ü ~',
    '{lock} a s d f g h j k l ö ä # {enter}',
    '{shift} | y x c v b n µ , . - {shift}',
    bottomRow
  ]
};

export const numericLayout: KeyboardLayout = {
  default: ['7 8 9', '4 5 6', '1 2 3', '0 . {abc} {bksp} {close}']
};

/** The number pad of a field that takes whole numbers only: no decimal point to offer. */
export const wholeNumberLayout: KeyboardLayout = {
  default: ['7 8 9', '4 5 6', '1 2 3', '0 {abc} {bksp} {close}']
};

/** The widget's own theme class: `theme` replaces it, so every theme names it again. */
const widgetTheme = 'hg-theme-default';
export const textTheme = `${widgetTheme} qrn-keyboard`;
export const numericTheme = `${widgetTheme} qrn-keyboard qrn-keyboard-numpad`;

function iconLabel(name: string, alt: string): string {
  return `<span class="qrn-key-icon qrn-key-icon-${name}" role="img" aria-label="${alt}"></span>`;
}

/** What each function key shows; character keys show their character. */
export const keyLabels: Record<string, string> = {
  '{tab}': iconLabel('tab', 'Tab'),
  '{lock}': iconLabel('capslock', 'Caps Lock'),
  '{shift}': iconLabel('shift', 'Shift'),
  '{bksp}': iconLabel('backspace', 'Backspace'),
  '{enter}': iconLabel('enter', 'Enter'),
  '{altright}': 'ALT GR',
  '{numpad}': '123',
  '{abc}': 'ABC',
  // The widget shows the key's name for an empty label.
  '{space}': '&nbsp;',
  '{close}': iconLabel('close', KEYBOARD_LABELS.CLOSE_ARIA_LABEL)
};

import type { KeyboardOptions, SimpleKeyboard } from 'simple-keyboard';
import { get } from 'svelte/store';
import { keyboardVisible } from '../../state/interaction';
import { isEligibleField, keyboardTarget, type KeyboardField } from './keyboardTarget';
import { keyLabels, numericLayout, numericTheme, textLayout, textTheme, wholeNumberLayout, type TextLayer } from './layouts';

const isNumberInput = (field: KeyboardField): field is HTMLInputElement =>
  field instanceof HTMLInputElement && field.type === 'number';

/** A number input takes decimals when its step allows them; without a step it counts in whole numbers. */
function takesDecimals(input: HTMLInputElement): boolean {
  const step = input.step.trim().toLowerCase();
  const size = Number(step);
  return step === 'any' || (step !== '' && Number.isFinite(size) && size > 0 && !Number.isInteger(size));
}

/** A tap moves the focus away and back; only a focus that stays away this long closes the keyboard. */
export const FOCUS_LOSS_WAIT_MS = 150;

export type KeyboardWidget = Pick<
  SimpleKeyboard,
  'setOptions' | 'setInput' | 'getInput' | 'setCaretPosition' | 'getCaretPosition' | 'destroy'
>;

/**
 * The keyboard's behaviour around the widget: layers, layout per field, which field it types into,
 * and when it shows. The widget keeps its own text; the controller keeps that text in step with the field.
 */
export class KeyboardController {
  private shift = false;
  private altGr = false;
  private widget: KeyboardWidget | null = null;
  /** The target's value as it stood right after the keyboard last loaded or wrote it. */
  private knownValue = '';
  private readonly waits = new Set<ReturnType<typeof setTimeout>>();
  /** Where the last press began, and whether the panel showed then. */
  private press: { target: EventTarget | null; shown: boolean } | null = null;

  /** `panel` is the element the keys live in: focus moving into it is not a focus loss. */
  constructor(private readonly panel: HTMLElement) {}

  get layer(): TextLayer {
    return this.altGr ? 'altgr' : this.shift ? 'shift' : 'default';
  }

  widgetOptions(): KeyboardOptions {
    return {
      layout: textLayout,
      layoutName: this.layer,
      theme: textTheme,
      display: keyLabels,
      preventMouseDownDefault: true,
      beforeInputUpdate: () => this.followTarget(),
      onKeyPress: (key: string) => this.onKeyPress(key),
      onChange: (text: string) => this.onChange(text)
    };
  }

  /** Takes the constructed widget and starts watching the focus. */
  attach(widget: KeyboardWidget): void {
    this.widget = widget;
    document.addEventListener('focusin', this.onFocusIn);
    document.addEventListener('focusout', this.onFocusOut);
    document.addEventListener('pointerdown', this.onPointerDown, true);
    document.addEventListener('click', this.onClick, true);
  }

  destroy(): void {
    document.removeEventListener('focusin', this.onFocusIn);
    document.removeEventListener('focusout', this.onFocusOut);
    document.removeEventListener('pointerdown', this.onPointerDown, true);
    document.removeEventListener('click', this.onClick, true);
    for (const wait of this.waits) clearTimeout(wait);
    this.waits.clear();
    this.widget?.destroy();
    this.widget = null;
    keyboardVisible.set(false);
    keyboardTarget.set(null);
  }

  /** The number pad for a number input (with a decimal point where it takes one), else the text layout. */
  setLayout(field: KeyboardField): void {
    if (isNumberInput(field)) this.showNumeric(takesDecimals(field));
    else this.showTextLayer();
  }

  onChange(text: string): void {
    const target = get(keyboardTarget);
    if (!target) return;
    target.value = text;
    if (target.value !== text && isNumberInput(target)) {
      // A number input cannot hold a number still being typed ("257."): it would read empty. It keeps
      // its last value until the next key completes the number.
      target.value = this.knownValue;
      return;
    }
    this.knownValue = target.value;
    const caret = this.widget?.getCaretPosition() ?? null;
    // Writing the value puts the field's caret at the end; keep it where the keyboard types.
    if (caret !== null && typeof target.selectionStart === 'number') target.setSelectionRange(caret, caret);
    target.dispatchEvent(new Event('input', { bubbles: true }));
  }

  onKeyPress(key: string): void {
    const target = get(keyboardTarget);
    switch (key) {
      case '{shift}':
      case '{lock}':
        this.shift = !this.shift;
        this.showTextLayer();
        break;
      case '{altright}':
        this.altGr = !this.altGr;
        this.showTextLayer();
        break;
      case '{numpad}':
        this.showNumeric(true);
        break;
      case '{abc}':
        if (target) this.setLayout(target);
        break;
      case '{enter}':
        if (target) {
          // An owner that acts on the Enter key (the unlock dialog submits) takes this one as that key.
          target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true }));
          target.dispatchEvent(new Event('change', { bubbles: true }));
          target.blur();
        }
        break;
      case '{close}': {
        keyboardVisible.set(false);
        keyboardTarget.set(null);
        const focused = document.activeElement;
        if (isEligibleField(focused)) focused.blur();
        break;
      }
    }
  }

  private showTextLayer(): void {
    this.widget?.setOptions({ layout: textLayout, layoutName: this.layer, theme: textTheme });
  }

  private showNumeric(withPoint: boolean): void {
    this.widget?.setOptions({ layout: withPoint ? numericLayout : wholeNumberLayout, layoutName: 'default', theme: numericTheme });
  }

  /**
   * Before a key changes the widget's text: if the field no longer holds what the keyboard left in it
   * (its owner cleared or replaced it), the field's text wins, so the key never writes stale text back.
   */
  private followTarget(): void {
    const target = get(keyboardTarget);
    if (!target) return;
    if (target.value !== this.knownValue) this.loadFrom(target);
    // The widget also takes the caret from selection events of other fields (a "select" event of any
    // text input); the key belongs at the target's own caret, or at the end of a number field.
    else this.widget?.setCaretPosition(target.selectionStart, target.selectionEnd);
  }

  private loadFrom(field: KeyboardField): void {
    if (!this.widget) return;
    this.widget.setInput(field.value);
    // Number and e-mail inputs have no selection; the widget then types at the end.
    this.widget.setCaretPosition(field.selectionStart, field.selectionEnd);
    this.knownValue = field.value;
  }

  private retarget(field: KeyboardField): void {
    if (get(keyboardTarget) === field) return;
    keyboardTarget.set(field);
    this.loadFrom(field);
  }

  private readonly onPointerDown = (event: PointerEvent): void => {
    this.press = { target: event.target, shown: get(keyboardVisible) };
  };

  /**
   * Showing or hiding the panel moves what lies under the finger (a dialog jumps to the top, a key vanishes),
   * and a tap's click is aimed only afterwards: it would land on the dialog's backdrop and close the dialog.
   * A click that no longer hits what the press hit, after the panel came or went, is dropped.
   */
  private readonly onClick = (event: MouseEvent): void => {
    const press = this.press;
    this.press = null;
    if (press && press.shown !== get(keyboardVisible) && event.target !== press.target) {
      event.preventDefault();
      event.stopPropagation();
    }
  };

  private readonly onFocusIn = (event: FocusEvent): void => {
    const field = event.target;
    if (!(field instanceof Element) || !isEligibleField(field) || this.panel.contains(field)) return;
    this.retarget(field);
    this.setLayout(field);
    keyboardVisible.set(true);
  };

  private readonly onFocusOut = (event: FocusEvent): void => {
    if (event.relatedTarget instanceof Node && this.panel.contains(event.relatedTarget)) return;
    const wait = setTimeout(() => {
      this.waits.delete(wait);
      const focused = document.activeElement;
      if (isEligibleField(focused)) {
        this.retarget(focused);
      } else {
        keyboardVisible.set(false);
        keyboardTarget.set(null);
      }
    }, FOCUS_LOSS_WAIT_MS);
    this.waits.add(wait);
  };
}

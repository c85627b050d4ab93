/// <reference path="./widgetModule.d.ts" />
import type { KeyboardOptions, SimpleKeyboard } from 'simple-keyboard';

/** Loads the widget's script and stylesheet on demand and builds it inside `element`. */
export async function loadWidget(element: HTMLElement, options: KeyboardOptions): Promise<SimpleKeyboard> {
  const [{ default: Keyboard }] = await Promise.all([
    import('simple-keyboard/build/index.modern.esm.js'),
    import('simple-keyboard/build/css/index.css')
  ]);
  return new Keyboard(element, options);
}

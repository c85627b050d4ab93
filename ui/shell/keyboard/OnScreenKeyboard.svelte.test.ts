import { render, screen, waitFor } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { captureConsole } from '../../link/testing/consoleCapture';
import { keyboardVisible } from '../../state/interaction';
import OnScreenKeyboard from './OnScreenKeyboard.svelte';

const widgetLoad = vi.hoisted(() => ({ failure: null as Error | null }));
vi.mock('./loadWidget', async (original) => {
  const { loadWidget } = await original<typeof import('./loadWidget')>();
  return {
    loadWidget: (...args: Parameters<typeof loadWidget>) =>
      widgetLoad.failure ? Promise.reject(widgetLoad.failure) : loadWidget(...args)
  };
});

afterEach(() => {
  widgetLoad.failure = null;
  (document.activeElement as HTMLElement | null)?.blur();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

function addField(): HTMLInputElement {
  const input = document.createElement('input');
  document.body.append(input);
  return input;
}

describe('OnScreenKeyboard', () => {
  it('builds the keys hidden, shows them for a focused field and goes inert when unmounted', async () => {
    const { container, unmount } = render(OnScreenKeyboard);
    const panel = container.querySelector('.keyboard-panel')!;
    await waitFor(() => expect(panel.querySelector('[data-skbtn="{shift}"]')).not.toBeNull());
    expect(panel.classList.contains('shown')).toBe(false);
    expect(screen.getAllByRole('img', { hidden: true }).map((image) => image.getAttribute('aria-label'))).toEqual([
      'Backspace',
      'Tab',
      'Caps Lock',
      'Enter',
      'Shift',
      'Shift',
      'Close keyboard'
    ]);

    const input = addField();
    input.focus();
    flushSync();
    expect(panel.classList.contains('shown')).toBe(true);

    input.blur();
    unmount();
    expect(get(keyboardVisible)).toBe(false);
    input.focus();
    expect(get(keyboardVisible)).toBe(false);
  });

  it('logs a widget that cannot be built and never opens', async () => {
    const console = captureConsole();
    widgetLoad.failure = new Error('no widget');
    render(OnScreenKeyboard);
    await waitFor(() =>
      expect(console.withFirst('OnScreenKeyboard: failed to construct keyboard')).toEqual([[widgetLoad.failure]])
    );
    addField().focus();
    expect(get(keyboardVisible)).toBe(false);
  });
});

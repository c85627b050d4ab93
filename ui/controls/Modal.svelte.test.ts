import { fireEvent, render, screen } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import Modal from './Modal.svelte';

type Press = 'Escape' | 'backdrop' | 'close button' | 'panel' | 'click begun elsewhere';

async function press(kind: Press): Promise<void> {
  const dialog = screen.getByRole('dialog');
  if (kind === 'Escape') await fireEvent.keyDown(dialog.firstElementChild!, { key: 'Escape' });
  if (kind === 'backdrop') {
    await fireEvent.pointerDown(dialog);
    await fireEvent.click(dialog);
  }
  // A keyboard key pressed above the dialog hides the keyboard, and its click lands on the backdrop.
  if (kind === 'click begun elsewhere') await fireEvent.click(dialog);
  if (kind === 'panel') await fireEvent.click(dialog.firstElementChild!);
  if (kind === 'close button') await fireEvent.click(screen.getByRole('button', { name: 'Close' }));
}

describe('Modal close rules', () => {
  it.each<[string, boolean, boolean, Press, number]>([
    ['closable', true, false, 'Escape', 1],
    ['closable', true, false, 'backdrop', 1],
    ['closable', true, false, 'close button', 1],
    ['closable', true, false, 'panel', 0],
    ['closable', true, false, 'click begun elsewhere', 0],
    ['close disabled', true, true, 'Escape', 0],
    ['close disabled', true, true, 'backdrop', 0],
    ['close disabled', true, true, 'close button', 0],
    ['without onClose', false, false, 'Escape', 0],
    ['without onClose', false, false, 'backdrop', 0]
  ])('%s: %s', async (_name, withOnClose, closeDisabled, kind, calls) => {
    const onClose = vi.fn();
    render(Modal, { isOpen: true, onClose: withOnClose ? onClose : undefined, closeDisabled, ariaLabel: 'Test' });
    await press(kind);
    expect(onClose).toHaveBeenCalledTimes(calls);
  });

  it('draws the close button only with onClose, greyed out while close is disabled', () => {
    const { unmount } = render(Modal, { isOpen: true, ariaLabel: 'Test' });
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    unmount();
    render(Modal, { isOpen: true, onClose: () => {}, closeDisabled: true, ariaLabel: 'Test' });
    expect((screen.getByRole('button', { name: 'Close' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('draws nothing while closed', () => {
    render(Modal, { isOpen: false, onClose: () => {}, ariaLabel: 'Test' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps keys from reaching the page', async () => {
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);
    render(Modal, { isOpen: true, onClose: () => {}, ariaLabel: 'Test' });
    await press('Escape');
    await fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    window.removeEventListener('keydown', pageKeys);
    expect(pageKeys).not.toHaveBeenCalled();
  });
});

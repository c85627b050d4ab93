import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { passwordRequired, unlockError } from '../../state/lockStore';
import UnlockDialog from './UnlockDialog.svelte';

afterEach(() => {
  passwordRequired.set(false);
  unlockError.set(null);
});

function open(required: boolean) {
  passwordRequired.set(required);
  const onConfirm = vi.fn();
  const onClose = vi.fn();
  const view = render(UnlockDialog, { isOpen: true, onConfirm, onClose });
  const field = screen.getByLabelText('Passwort') as HTMLInputElement;
  return { onConfirm, onClose, field, view };
}

describe('UnlockDialog', () => {
  it.each([
    [true, '', []],
    [true, '   ', []],
    [true, ' geheim ', [' geheim ']],
    [false, '', ['']],
    [false, '  ', ['  ']]
  ])('required %s, typed %j: confirms %j', async (required, typed, confirmed) => {
    const { onConfirm, field } = open(required);
    await fireEvent.input(field, { target: { value: typed } });
    await fireEvent.click(screen.getByRole('button', { name: 'BESTÄTIGEN' }));
    await fireEvent.keyDown(field, { key: 'Enter' });
    expect(onConfirm.mock.calls).toEqual(confirmed.flatMap((password) => [[password], [password]]));
  });

  it('empties the field whenever the error is set or changes, and keeps what is typed after it', async () => {
    const { field } = open(true);
    await fireEvent.input(field, { target: { value: 'falsch' } });
    unlockError.set('Passwort ist falsch');
    flushSync();
    expect(field.value).toBe('');
    await fireEvent.input(field, { target: { value: 'neu' } });
    flushSync();
    expect(field.value).toBe('neu');
    unlockError.set('Entsperren fehlgeschlagen');
    flushSync();
    expect(field.value).toBe('');
    expect(screen.getByRole('alert').textContent).toBe('Entsperren fehlgeschlagen');
  });

  it('cancel empties the field before telling the owner, and a reopened dialog starts empty', async () => {
    const { field, onClose, view } = open(true);
    await fireEvent.input(field, { target: { value: 'halb' } });
    await fireEvent.click(screen.getByRole('button', { name: 'ABBRECHEN' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(field.value).toBe('');
    await fireEvent.input(field, { target: { value: 'wieder' } });
    await view.rerender({ isOpen: false });
    await view.rerender({ isOpen: true });
    expect((screen.getByLabelText('Passwort') as HTMLInputElement).value).toBe('');
  });
});

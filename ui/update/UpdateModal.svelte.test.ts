import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeWebSocketService } from '../link/testing/fakeConnection';
import { startUpdateTestbed, type UpdateTestbed } from './testing/updateTestbed';
import UpdateModal from './UpdateModal.svelte';
import { downloadProgress, updatePhase } from './updateStore';

let testbed: UpdateTestbed;
let connection: FakeWebSocketService;

const CHECKING = 'Nach App-Update suchen...';

/** The dialog as its owner holds it: `onClose` clears the owner's flag. */
function renderDialog() {
  const onClose = vi.fn(() => void view.rerender({ isOpen: false, onClose }));
  const view = render(UpdateModal, { isOpen: true, onClose });
  return {
    onClose,
    reopen: () => view.rerender({ isOpen: true, onClose }),
    close: () => view.rerender({ isOpen: false, onClose })
  };
}

const signals = () => connection.sentTypes().filter((type) => type.startsWith('user_interaction'));

beforeEach(async () => {
  vi.useFakeTimers();
  testbed = await startUpdateTestbed();
  connection = testbed.connection;
});

afterEach(async () => {
  await testbed.stop();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('UpdateModal', () => {
  it('shows the checking screen until a second has passed, even when both sides answered at once', async () => {
    renderDialog();
    connection.receive('check_updates', { has_updates: true });
    await vi.advanceTimersByTimeAsync(999);
    expect(screen.getByText(CHECKING)).toBeTruthy();
    await vi.advanceTimersByTimeAsync(1);
    expect(screen.queryByText(CHECKING)).toBeNull();
    expect(screen.getByText('Ein neues Update ist verfügbar. Möchten Sie es jetzt installieren?')).toBeTruthy();
  });

  it('closes 1500 ms after a run without failure, and not a reopened dialog', async () => {
    const dialog = renderDialog();
    connection.receive('check_updates', { has_updates: false });
    await vi.advanceTimersByTimeAsync(1000);
    await fireEvent.click(screen.getByRole('button', { name: 'Schließen' }));
    expect(dialog.onClose).toHaveBeenCalledTimes(1);

    await dialog.reopen();
    connection.receive('check_updates', { has_updates: true });
    await vi.advanceTimersByTimeAsync(1000);
    await fireEvent.click(screen.getByRole('button', { name: 'JETZT UPDATEN' }));
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByText('Backend wird aktualisiert...')).toBeTruthy();
    connection.receive('update', { status: 'success' });
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByText('Updates abgeschlossen')).toBeTruthy();
    await vi.advanceTimersByTimeAsync(1499);
    expect(dialog.onClose).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(dialog.onClose).toHaveBeenCalledTimes(2);

    await dialog.reopen();
    await vi.advanceTimersByTimeAsync(1500);
    expect(dialog.onClose).toHaveBeenCalledTimes(2);
  });

  it('sends one started and one ended signal per opening', async () => {
    const dialog = renderDialog();
    await vi.advanceTimersByTimeAsync(1000);
    await dialog.close();
    await dialog.reopen();
    await dialog.close();
    expect(signals()).toEqual([
      'user_interaction_started',
      'user_interaction_ended',
      'user_interaction_started',
      'user_interaction_ended'
    ]);
  });

  it.each([
    [199, 200, '100%'],
    [1, 3, '33%'],
    [5.5 * 1048576, 0, '5,5 MB heruntergeladen']
  ])('shows %d of %d bytes as %s, with the warning', async (downloaded, contentLength, text) => {
    renderDialog();
    updatePhase.set('downloading');
    downloadProgress.set({ downloaded, contentLength });
    flushSync();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toContain('Bitte trennen Sie das System nicht vom Stromnetz');
  });
});

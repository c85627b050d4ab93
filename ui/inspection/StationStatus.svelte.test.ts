import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { isStateCurrent, operationalModus } from '../state/configStore';
import { overlaysVisible } from '../state/overlays';
import { changingProductTypeMessage, isChangingProductType } from '../state/productTypeChangeStore';
import { recordingState, recordingStateMessage } from '../state/recordingStateStore';
import StationStatus from './StationStatus.svelte';

let connection: FakeWebSocketService;

async function report(state: string, message = 'Kamera 2 nicht eingerichtet'): Promise<void> {
  recordingStateMessage.set(message);
  recordingState.set(state);
  await tick();
}

const dialog = () => screen.queryByRole('dialog');

async function confirm(answer: (type: string) => void): Promise<void> {
  await fireEvent.click(screen.getByRole('button', { name: 'BESTÄTIGEN' }));
  expect(connection.sent.filter(([type]) => type === 'confirm_loop_setup_error')).toHaveLength(1);
  connection.sent.length = 0;
  answer('confirm_loop_setup_error');
  await tick();
  await tick();
}

beforeEach(() => {
  connection = installFakeConnection();
  operationalModus.set('Default');
  overlaysVisible.set(true);
  isChangingProductType.set(false);
  isStateCurrent.set(true);
});

afterEach(() => {
  resetFakeConnection();
  recordingState.set(null);
  recordingStateMessage.set('');
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('setup error dialog', () => {
  it('stays closed after a confirmation while the state stays, and opens again when the state leaves and returns', async () => {
    render(StationStatus);
    await report('setup_error');
    expect(dialog()).not.toBeNull();
    await confirm((type) => connection.receive(type, null));
    expect(dialog()).toBeNull();

    await report('setup_error', 'Kamera 2 weiterhin nicht eingerichtet');
    expect(dialog()).toBeNull();
    await report('idle');
    await report('setup_error');
    expect(dialog()).not.toBeNull();
  });

  const NO_ANSWER = 'Keine Antwort vom Backend. Bitte erneut bestätigen.';
  const refuse = (error: unknown) => () => connection.receive('error', { event: 'confirm_loop_setup_error', error });
  it.each([
    ['a refusal with a text', refuse('Kein Einrichtungsfehler'), 'Failed to confirm loop setup error:', 'Das Backend hat abgelehnt: Kein Einrichtungsfehler'],
    ['a refusal with a code', refuse(4711), 'Failed to confirm loop setup error:', 'Das Backend hat abgelehnt: 4711'],
    ['a time-out', () => vi.advanceTimersByTime(3000), 'Failed to confirm loop setup error: timeout', NO_ANSWER],
    ['a send on a dropped link', null, 'Failed to send confirm_loop_setup_error:', 'Nicht mit dem Backend verbunden']
  ])('after %s it stays open, logs it and says so by its button; a second press waits without the line', async (_name, answer, logged, shown) => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(StationStatus);
    await report('setup_error');
    const button = screen.getByRole('button', { name: 'BESTÄTIGEN' }) as HTMLButtonElement;
    const confirmations = () => connection.sent.filter(([type]) => type === 'confirm_loop_setup_error').length;
    if (answer === null) connection.setConnected(false);
    await fireEvent.click(button);
    expect(confirmations()).toBe(answer === null ? 0 : 1);
    answer?.();
    await vi.advanceTimersByTimeAsync(0);

    expect(dialog()).not.toBeNull();
    expect(String(error.mock.calls[0]?.[0])).toBe(logged);
    expect(error).toHaveBeenCalledTimes(1);
    expect(within(dialog()!).getByRole('alert').textContent).toBe(shown);

    connection.setConnected(true);
    await fireEvent.click(button);
    await fireEvent.click(button);
    expect(confirmations()).toBe(answer === null ? 1 : 2);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(button.disabled).toBe(true);
    connection.receive('confirm_loop_setup_error', null);
    await vi.advanceTimersByTimeAsync(0);
    expect(dialog()).toBeNull();
  });

  it('a product type change replaces the open dialog, which opens afresh when the change ends; overlays off keep it', async () => {
    render(StationStatus);
    overlaysVisible.set(false);
    await report('setup_error');
    expect(dialog()).not.toBeNull();
    changingProductTypeMessage.set('Produkttyp wird gewechselt');
    isChangingProductType.set(true);
    await tick();
    expect(dialog()).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('Produkttyp wird gewechselt');
    isChangingProductType.set(false);
    await tick();
    expect(dialog()).not.toBeNull();
  });
});

describe('status message', () => {
  it('shows one block per text line, drops blank lines, keeps inline markup but no script, and is assertive for errors', async () => {
    render(StationStatus);
    await report('image_error', 'Kamera <b>2</b> liefert keine Bilder\n\n   \n<img src=x onerror="window.hit=1">Bitte prüfen');
    const box = screen.getByRole('status', { name: 'Station status' });
    expect([...box.querySelectorAll('.message-body')].map((line) => line.textContent)).toEqual(['Kamera 2 liefert keine Bilder', 'Bitte prüfen']);
    expect(box.querySelector('b')?.textContent).toBe('2');
    expect(box.querySelector('[onerror]')).toBeNull();
    expect(box.getAttribute('aria-live')).toBe('assertive');

    await report('dont_record', 'Nicht aufnehmen');
    expect(screen.getByRole('status').getAttribute('aria-live')).toBe('polite');
    await report('dont_record', ' \n\n');
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('while the backend is away', () => {
  it('shows neither the last message nor the setup error dialog, and shows the state again once it answers', async () => {
    render(StationStatus);
    await report('dont_record', 'Nicht aufnehmen');
    isStateCurrent.set(false);
    await tick();
    expect(screen.queryByRole('status')).toBeNull();
    await report('setup_error');
    expect(dialog()).toBeNull();

    isStateCurrent.set(true);
    await tick();
    expect(dialog()).not.toBeNull();
  });
});

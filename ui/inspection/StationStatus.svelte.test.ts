import { fireEvent, render, screen } from '@testing-library/svelte';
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

  it.each([
    ['an error answer', (type: string) => connection.receive('error', { event: type, error: 'Kein Einrichtungsfehler' }), 'Failed to confirm loop setup error:'],
    ['a time-out', () => vi.advanceTimersByTime(3000), 'Failed to confirm loop setup error: timeout']
  ])('stays open after %s and logs it', async (_name, answer, logged) => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(StationStatus);
    await report('setup_error');
    await confirm(answer);
    expect(dialog()).not.toBeNull();
    expect(String(error.mock.calls[0]?.[0])).toBe(logged);
    vi.useRealTimers();
  });

  it('stays open when the confirmation cannot be sent', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(StationStatus);
    await report('setup_error');
    connection.setConnected(false);
    await fireEvent.click(screen.getByRole('button', { name: 'BESTÄTIGEN' }));
    await tick();
    await tick();
    expect(dialog()).not.toBeNull();
    expect(error.mock.calls[0]?.[0]).toBe('Failed to send confirm_loop_setup_error:');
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
  it('shows one paragraph per text line, drops blank lines, keeps inline markup but no script, and is assertive for errors', async () => {
    render(StationStatus);
    await report('image_error', 'Kamera <b>2</b> liefert keine Bilder\n\n   \n<img src=x onerror="window.hit=1">Bitte prüfen');
    const box = screen.getByRole('status', { name: 'Station status' });
    expect([...box.querySelectorAll('p')].map((p) => p.textContent)).toEqual(['Kamera 2 liefert keine Bilder', 'Bitte prüfen']);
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

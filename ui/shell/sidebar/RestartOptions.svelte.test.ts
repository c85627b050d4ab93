import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { backendRestartCount } from '../../boot/storeFactory';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../../link/testing/fakeConnection';
import RestartOptions from './RestartOptions.svelte';

let connection: FakeWebSocketService;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  connection = installFakeConnection();
});

afterEach(() => {
  backendRestartCount.set(0);
  resetFakeConnection();
  vi.restoreAllMocks();
});

const buttons = () => screen.getAllByRole('button') as HTMLButtonElement[];

it('is busy and cannot be closed while the application restarts, and closes when the backend is back', async () => {
  const onClose = vi.fn();
  const view = render(RestartOptions, { isOpen: true, onClose });
  const [restartApp] = screen.getAllByRole('button', { name: 'Neu starten' });
  await fireEvent.click(restartApp);

  expect(restartApp.textContent?.trim()).toBe('Neustart...');
  expect(buttons().map((button) => [button.textContent?.trim() || button.getAttribute('aria-label'), button.disabled])).toEqual([
    ['Close', true],
    ['Neustart...', true],
    ['Neu starten', true],
    ['Ausschalten', true]
  ]);
  await fireEvent.keyDown(screen.getByRole('dialog').firstElementChild!, { key: 'Escape' });
  expect(onClose).not.toHaveBeenCalled();

  backendRestartCount.set(1);
  expect(onClose).toHaveBeenCalledTimes(1);
  await view.rerender({ isOpen: false, onClose });
  expect(connection.sentTypes()).toEqual(['user_interaction_started', 'restart_application', 'user_interaction_ended']);
});

it('a refused computer restart gives the dialog back at once, with the station’s text', async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  const onClose = vi.fn();
  render(RestartOptions, { isOpen: true, onClose });
  await fireEvent.click(screen.getAllByRole('button', { name: 'Neu starten' })[1]);
  expect(screen.getByRole('button', { name: 'Close' })).toHaveProperty('disabled', true);

  connection.receive('error', { event: 'restart_pc', error: 'Linie läuft noch' });
  await tick();
  expect(screen.getByRole('alert').textContent).toBe('Das Backend hat abgelehnt: Linie läuft noch');
  expect(buttons().map((button) => [button.textContent?.trim() || button.getAttribute('aria-label'), button.disabled])).toEqual([
    ['Close', false],
    ['Neu starten', false],
    ['Neu starten', false],
    ['Ausschalten', false]
  ]);
  await fireEvent.keyDown(screen.getByRole('dialog').firstElementChild!, { key: 'Escape' });
  expect(onClose).toHaveBeenCalledTimes(1);
});

it('"Ausschalten" asks once, and only the confirmation sends', async () => {
  render(RestartOptions, { isOpen: true, onClose: () => {} });
  await fireEvent.click(screen.getByRole('button', { name: 'Ausschalten' }));
  expect(screen.getByText('PC wirklich ausschalten? Er lässt sich nur vor Ort wieder einschalten.')).toBeTruthy();
  expect(connection.sentTypes()).toEqual(['user_interaction_started']);

  await fireEvent.click(screen.getByRole('button', { name: 'ABBRECHEN' }));
  expect(screen.queryByRole('button', { name: 'ABBRECHEN' })).toBeNull();

  await fireEvent.click(screen.getByRole('button', { name: 'Ausschalten' }));
  const [, confirm] = screen.getAllByRole('button', { name: 'Ausschalten' });
  await fireEvent.click(confirm);
  expect(connection.sentTypes()).toEqual(['user_interaction_started', 'shutdown_pc']);
  expect(screen.getByRole('button', { name: 'Wird heruntergefahren...' })).toHaveProperty('disabled', true);
  expect(screen.queryByText(/wirklich ausschalten/)).toBeNull();
});

import { fireEvent, render, screen } from '@testing-library/svelte';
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

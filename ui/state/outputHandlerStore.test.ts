import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import {
  closeSidebar,
  isOutputHandlerEnabled,
  OutputHandlerStore,
  sidebarOpen,
  toggleOutputHandler,
  toggleSidebar
} from './outputHandlerStore';

describe('OutputHandlerStore', () => {
  let connection: FakeWebSocketService;
  let service: OutputHandlerStore;

  beforeEach(() => {
    vi.useFakeTimers();
    connection = installFakeConnection();
    service = new OutputHandlerStore();
    service.init();
  });

  afterEach(() => {
    service.cleanup();
    resetFakeConnection();
    vi.useRealTimers();
  });

  it.each<[string, Array<[string, unknown]>, boolean]>([
    ['a configuration that disables the outputs', [['config', { is_output_handler_enabled: false }]], false],
    ['a configuration without the field', [['config', { is_output_handler_enabled: false }], ['config', {}]], true],
    ['the backend confirms a toggle', [['toggle_output_handler', { is_output_handler_enabled: false }]], false],
    ['a toggle answer without a state is dropped', [['config', { is_output_handler_enabled: false }], ['toggle_output_handler', {}]], false]
  ])('%s', (_name, messages, enabled) => {
    for (const [type, payload] of messages) connection.receive(type, payload);
    expect(get(isOutputHandlerEnabled)).toBe(enabled);
  });

  it('toggleOutputHandler sends the request and leaves the switch to the backend', async () => {
    await toggleOutputHandler();
    expect(connection.sent).toContainEqual(['toggle_output_handler', null]);
    expect(get(isOutputHandlerEnabled)).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(get(isOutputHandlerEnabled)).toBe(true);
  });

  it('toggleOutputHandler without a connection logs the failure and changes nothing', async () => {
    connection.setConnected(false);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(toggleOutputHandler()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('Failed to send toggle_output_handler:', expect.anything());
    expect(get(isOutputHandlerEnabled)).toBe(true);
    warn.mockRestore();
  });

  it('resets to enabled on cleanup, while the sidebar keeps its state', () => {
    connection.receive('config', { is_output_handler_enabled: false });
    closeSidebar();
    toggleSidebar();
    service.cleanup();
    expect(get(isOutputHandlerEnabled)).toBe(true);
    expect(get(sidebarOpen)).toBe(true);
    toggleSidebar();
    expect(get(sidebarOpen)).toBe(false);
  });
});

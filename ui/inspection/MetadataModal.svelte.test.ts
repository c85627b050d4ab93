import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { ConfigStore } from '../state/configStore';
import MetadataModal from './MetadataModal.svelte';

const CONFIG = { user_input_field_config: { charge: { Name: 'Charge', Type: 'text', Value: 'C-17' }, odd: { Name: 'Farbe', Type: 'colour' } } };

let fake: FakeWebSocketService;
let configStore: ConfigStore;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  fake = installFakeConnection();
  configStore = new ConfigStore();
  configStore.init();
  fake.receive('config', CONFIG);
});

afterEach(() => {
  configStore.cleanup();
  resetFakeConnection();
  vi.restoreAllMocks();
});

describe('MetadataModal', () => {
  it('lists the fields under the title; a configuration arriving while open resets what was typed', async () => {
    render(MetadataModal, { isOpen: true, onClose: () => {} });
    expect(screen.getByRole('dialog', { name: 'Tags & Metadaten' })).toBeTruthy();
    expect(screen.getByText('Farbe')).toBeTruthy();
    const field = screen.getByLabelText('Charge') as HTMLInputElement;
    await fireEvent.input(field, { target: { value: 'getippt' } });
    fake.receive('config', CONFIG);
    flushSync();
    expect((screen.getByLabelText('Charge') as HTMLInputElement).value).toBe('C-17');
  });

  it('cancel closes without sending values', async () => {
    const onClose = vi.fn();
    render(MetadataModal, { isOpen: true, onClose });
    await fireEvent.click(screen.getByRole('button', { name: 'ABBRECHEN' }));
    expect(onClose).toHaveBeenCalledOnce();
    expect(fake.sentTypes()).toEqual(['user_interaction_started']);
  });
});

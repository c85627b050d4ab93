import { get } from 'svelte/store';
import { afterEach, describe, expect, it } from 'vitest';
import { isConnected } from '../link/connectionState';
import { isConfigLoaded } from '../state/configStore';
import { builtInUiTexts, uiTexts } from '../state/uiTexts';
import { startPageStatus } from './startPageStatus';

afterEach(() => {
  isConnected.set(false);
  isConfigLoaded.set(false);
  uiTexts.set({ ...builtInUiTexts });
});

describe('startPageStatus', () => {
  it.each([
    [false, false, 'Verbindung zum Backend wird hergestellt...', false],
    [false, true, 'Verbindung zum Backend wird hergestellt...', false],
    [true, false, 'Konfiguration wird geladen...', false],
    [true, true, 'Initialisierung...', true]
  ])('connected %s, configured %s: %j, ready %s', (connected, configured, message, ready) => {
    isConnected.set(connected);
    isConfigLoaded.set(configured);
    expect(get(startPageStatus)).toEqual({ message, ready });
  });

  it('follows received texts', () => {
    uiTexts.set({ ...builtInUiTexts, PageConnectingToBackend: 'Connecting...' });
    expect(get(startPageStatus).message).toBe('Connecting...');
  });
});

import { render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { isConnected } from '../link/connectionState';
import { isConfigLoaded } from '../state/configStore';
import Page from './+page.svelte';

const { goto } = vi.hoisted(() => ({ goto: vi.fn(async () => {}) }));
vi.mock('$app/navigation', () => ({ goto }));

afterEach(() => {
  isConnected.set(false);
  isConfigLoaded.set(false);
  goto.mockClear();
});

describe('start page', () => {
  it('shows the connection and loading state, then moves on to /home once', () => {
    render(Page);
    expect(screen.getByText('Verbindung zum Backend wird hergestellt...')).toBeTruthy();

    isConnected.set(true);
    flushSync();
    expect(screen.getByText('Konfiguration wird geladen...')).toBeTruthy();
    expect(goto).not.toHaveBeenCalled();

    isConfigLoaded.set(true);
    flushSync();
    expect(screen.getByText('Initialisierung...')).toBeTruthy();
    isConfigLoaded.set(false);
    flushSync();
    isConfigLoaded.set(true);
    flushSync();
    expect(goto).toHaveBeenCalledExactlyOnceWith('/home');
  });
});

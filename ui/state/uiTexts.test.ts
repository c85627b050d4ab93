import { get } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import { builtInUiTexts, fillCountPlaceholder, fillPlaceholders, formatDateTime, mergeUiTexts, uiTexts } from './uiTexts';

// Moments below are given in UTC and read in Berlin time, across both sides of daylight saving.
process.env.TZ = 'Europe/Berlin';

describe('fillPlaceholders', () => {
  it.each([
    ['Seriennummer: %serial%', { serial: 'SN-42' }, 'Seriennummer: SN-42'],
    ['Seriennummer: %serial%', {}, 'Seriennummer: '],
    ['%time% bis %time%', { time: '07:35' }, '07:35 bis 07:35'],
    ['%mb% MB heruntergeladen', { mb: 12.5 }, '12.5 MB heruntergeladen'],
    ['%a%%b%', { a: 1, b: 2 }, '12'],
    ['%a% %other_1%', { a: '%other_1%', other_1: 'x' }, '%other_1% x'],
    ['%serial%', { serial: null }, ''],
    ['%constructor% %toString%', {}, ' '],
    ['100% sicher, 50 %', { sicher: 'nie' }, '100% sicher, 50 %']
  ])('%j with %j gives %j', (text, values, expected) => {
    expect(fillPlaceholders(text, values)).toBe(expected);
  });
});

describe('fillCountPlaceholder', () => {
  it.each([
    ['Letzte {} min', 15, 'Letzte 15 min'],
    ['{} von {}', 3, '3 von {}'],
    ['ohne Platzhalter', 7, 'ohne Platzhalter'],
    ['Letzte {} Teile', 0, 'Letzte 0 Teile']
  ])('%j with %d gives %j', (format, count, expected) => {
    expect(fillCountPlaceholder(format, count)).toBe(expected);
  });
});

describe('formatDateTime', () => {
  it.each([
    [Date.UTC(2025, 11, 15, 6, 35, 12), 'de-DE', '15.12.2025, 07:35:12'],
    [Date.UTC(2025, 6, 1, 22, 5, 9), 'de-DE', '02.07.2025, 00:05:09'],
    [Date.UTC(2025, 11, 15, 6, 35, 12), 'en-US', '12/15/2025, 07:35:12'],
    [Date.UTC(2025, 11, 15, 14, 0, 0), 'en-US', '12/15/2025, 15:00:00']
  ])('%d in %s reads %j', (time, locale, expected) => {
    expect(formatDateTime(time, locale)).toBe(expected);
    expect(formatDateTime(new Date(time), locale)).toBe(expected);
  });

  it('falls back to de-DE for a locale the platform rejects, and gives nothing for an invalid moment', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(formatDateTime(Date.UTC(2025, 11, 15, 6, 35, 12), 'not a locale!')).toBe('15.12.2025, 07:35:12');
    expect(warn).toHaveBeenCalledOnce();
    expect(formatDateTime(new Date('garbage'), 'de-DE')).toBe('');
    warn.mockRestore();
  });
});

describe('uiTexts', () => {
  it('starts with the built-in German texts', () => {
    const texts = get(uiTexts);
    expect(Object.keys(texts)).toHaveLength(114);
    expect(texts).toEqual(builtInUiTexts);
    expect(texts.PageConnectingToBackend).toBe('Verbindung zum Backend wird hergestellt...');
    expect(texts.StatusBarOfflineMessage).toBe(
      'Getrennt von Quorin AI Cloud - seit %time% Uhr. Prüfung läuft lokal weiter'
    );
  });

  it('merges received texts key by key, skipping values that are not texts', () => {
    const merged = mergeUiTexts(builtInUiTexts, { Close: '', Extra: 'Neu', Cancel: 5, ['__proto__']: 'x' });
    expect(merged.Close).toBe('');
    expect(merged.Extra).toBe('Neu');
    expect(merged.Cancel).toBe('ABBRECHEN');
    expect(Object.getPrototypeOf(merged)).toBe(Object.prototype);
    expect(Object.keys(mergeUiTexts(merged, null))).toEqual(Object.keys(merged));
  });
});

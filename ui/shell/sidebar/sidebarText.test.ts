import { describe, expect, it } from 'vitest';
import { lastUpdatedText, versionText } from './sidebarText';

process.env.TZ = 'Europe/Berlin';

describe('versionText', () => {
  it.each([
    ['2.4.1', 'v2.4.1'],
    ['v2.4.1', 'v2.4.1'],
    ['V2', 'vV2']
  ])('%s → %s', (version, shown) => expect(versionText(version)).toBe(shown));
});

describe('lastUpdatedText', () => {
  it.each([
    ['2025-12-15T07:35:12', 'de-DE', '15.12.2025, 07:35:12'],
    [Date.UTC(2025, 11, 15, 6, 35, 12), 'de-DE', '15.12.2025, 07:35:12'],
    ['gestern', 'de-DE', 'gestern'],
    ['', 'de-DE', '']
  ])('%s in %s → %s', (stamp, locale, shown) => expect(lastUpdatedText(stamp, locale)).toBe(shown));
});

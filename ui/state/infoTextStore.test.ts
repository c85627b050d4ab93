import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { INFO_TEXT_MAX_CHARS, infoText, InfoTextStore } from './infoTextStore';

describe('InfoTextStore', () => {
  let connection: FakeWebSocketService;
  let service: InfoTextStore;

  beforeEach(() => {
    connection = installFakeConnection();
    service = new InfoTextStore();
    service.init();
  });

  afterEach(() => {
    service.cleanup();
    resetFakeConnection();
  });

  it.each<[string, Array<[string, unknown]>, string | null]>([
    ['info_text sets the text', [['info_text', { text: 'Schicht 2' }]], 'Schicht 2'],
    ['an empty record clears it', [['info_text', { text: 'Schicht 2' }], ['info_text', {}]], null],
    ['a text of null clears it', [['info_text', { text: 'Schicht 2' }], ['info_text', { text: null }]], null],
    ['a payload that is no record clears it', [['info_text', { text: 'Schicht 2' }], ['info_text', null]], null],
    ['a configuration sets it', [['config', { info_text: 'Wartung um 14 Uhr' }]], 'Wartung um 14 Uhr'],
    ['a configuration without it clears it', [['info_text', { text: 'Schicht 2' }], ['config', {}]], null]
  ])('%s', (_name, messages, expected) => {
    for (const [type, payload] of messages) connection.receive(type, payload);
    expect(get(infoText)).toBe(expected);
  });

  it.each([
    ['of megabytes, from info_text', 'info_text', (text: string) => ({ text }), 'y'.repeat(7 * 1024 * 1024), `${'y'.repeat(INFO_TEXT_MAX_CHARS)}…`],
    ['from a configuration, a pair of surrogates at the cut', 'config', (text: string) => ({ info_text: text }), `${'y'.repeat(INFO_TEXT_MAX_CHARS - 1)}😀tail`, `${'y'.repeat(INFO_TEXT_MAX_CHARS - 1)}…`]
  ])('cuts a text too long for the bar, %s', (_name, type, payload, text, expected) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    connection.receive(type, payload(text));
    expect(get(infoText)).toBe(expected);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining(`${text.length} characters`));
    connection.receive('info_text', { text: 'y'.repeat(INFO_TEXT_MAX_CHARS) });
    expect(get(infoText), 'a text of the greatest length stays whole').toBe('y'.repeat(INFO_TEXT_MAX_CHARS));
  });

  it('clears the text on cleanup', () => {
    connection.receive('info_text', { text: 'Schicht 2' });
    service.cleanup();
    expect(get(infoText)).toBeNull();
  });
});

import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { popup, PopupStore } from './popupStore';

const first = { message: '<p>Teil entnehmen</p>', is_modal: true, confirm_text: 'OK' };
const second = { message: 'Band gestoppt' };

describe('PopupStore', () => {
  let connection: FakeWebSocketService;
  let service: PopupStore;

  beforeEach(() => {
    connection = installFakeConnection();
    service = new PopupStore();
    service.init();
  });

  afterEach(() => {
    service.cleanup();
    resetFakeConnection();
  });

  it.each<[string, Array<[string, unknown]>, unknown]>([
    ['a popup, stored as received', [['popup', first]], first],
    ['a newer popup replaces the shown one', [['popup', first], ['popup', second]], second],
    ['close_popup removes it', [['popup', first], ['close_popup', null]], null],
    ['a configuration carrying a popup shows it', [['config', { popup: second }]], second],
    ['a configuration without popup removes it', [['config', { popup: first }], ['config', {}]], null],
    ['a popup that is not a record is dropped', [['popup', first], ['popup', 'Achtung']], first]
  ])('%s', (_name, messages, expected) => {
    for (const [type, payload] of messages) connection.receive(type, payload);
    expect(get(popup)).toEqual(expected);
  });

  it('clears the popup on cleanup and stops listening', () => {
    connection.receive('popup', first);
    service.cleanup();
    expect(get(popup)).toBeNull();
    connection.receive('popup', second);
    expect(get(popup)).toBeNull();
  });
});

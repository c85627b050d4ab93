import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { clearErrorPage, errorPayload, ErrorPageStore } from './errorPageStore';

const plcError = { title: 'SPS-Verbindungsfehler', message: '<p>Keine Antwort</p>', code: 42 };
const slowError = { title: 'Verarbeitung zu langsam', message: '<ul><li>Kameras</li></ul>' };

describe('ErrorPageStore', () => {
  let connection: FakeWebSocketService;
  let service: ErrorPageStore;

  beforeEach(() => {
    connection = installFakeConnection();
    service = new ErrorPageStore();
    service.init();
  });

  afterEach(() => {
    service.cleanup();
    resetFakeConnection();
  });

  it('keeps the newest error page and drops payloads that are not records', () => {
    connection.receive('error_page', plcError);
    expect(get(errorPayload)).toEqual(plcError);
    connection.receive('error_page', slowError);
    connection.receive('error_page', 'Fehler');
    expect(get(errorPayload)).toEqual(slowError);
  });

  it('clearErrorPage removes it until the next error page', () => {
    connection.receive('error_page', plcError);
    clearErrorPage();
    expect(get(errorPayload)).toBeNull();
    connection.receive('error_page', slowError);
    expect(get(errorPayload)).toEqual(slowError);
  });

  it('clears on cleanup and stops listening', () => {
    connection.receive('error_page', plcError);
    service.cleanup();
    expect(get(errorPayload)).toBeNull();
    connection.receive('error_page', slowError);
    expect(get(errorPayload)).toBeNull();
  });
});

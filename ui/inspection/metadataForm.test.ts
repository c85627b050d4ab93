import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { captureConsole, type ConsoleCapture } from '../link/testing/consoleCapture';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { ConfigStore, userInputValues } from '../state/configStore';
import { createMetadataForm, type MetadataForm } from './metadataForm';

const FIELDS = {
  charge: { Name: 'Charge', Type: 'text', Default: 'leer', Value: 'C-17' },
  count: { Name: 'Anzahl', Type: 'int', Default: 3 }
};

let fake: FakeWebSocketService;
let log: ConsoleCapture;
let configStore: ConfigStore;
let form: MetadataForm;
let onClose: ReturnType<typeof vi.fn>;

const defaults = () => get(form.fields).map(({ key, field }) => [key, field.Default]);
const sentInputs = () => fake.sent.filter(([type]) => type === 'user_input').map(([, payload]) => payload);
const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  log = captureConsole();
  fake = installFakeConnection();
  configStore = new ConfigStore();
  configStore.init();
  fake.receive('config', { user_input_field_config: FIELDS });
  onClose = vi.fn();
  form = createMetadataForm(onClose);
  form.setOpen(true);
});

afterEach(() => {
  form.destroy();
  configStore.cleanup();
  resetFakeConnection();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('metadata form', () => {
  it('starts from the stored value, else the default, and sends every key', async () => {
    expect(defaults()).toEqual([['charge', 'C-17'], ['count', 3]]);
    form.edit('count', 0);
    void form.submit();
    await flush();
    expect(sentInputs()).toEqual([{ charge: 'C-17', count: 0 }]);
  });

  it('on acceptance stores the values sent, closes, and a reopening shows them', async () => {
    form.edit('charge', 'C-18');
    const done = form.submit();
    await flush();
    form.edit('charge', 'typed after sending');
    fake.receive('user_input', null);
    await done;
    expect(onClose).toHaveBeenCalledOnce();
    expect([...get(userInputValues)]).toEqual([['charge', 'C-18'], ['count', 3]]);
    form.setOpen(false);
    form.setOpen(true);
    expect(defaults()).toEqual([['charge', 'C-18'], ['count', 3]]);
  });

  const nothing = () => {};
  it.each([
    ['a refusal', nothing, () => fake.receive('error', { event: 'user_input', error: 'Charge unbekannt' }), 'Charge unbekannt', 'Metadata submission failed:'],
    ['silence for 5 s', nothing, () => vi.advanceTimersByTimeAsync(5000), 'Zeitüberschreitung beim Warten auf Metadaten-Antwort', 'Metadata submission timed out'],
    ['a refusal without a text', nothing, () => fake.receive('error', { event: 'user_input', error: '' }), 'Unbekannter Fehler', 'Metadata submission failed:'],
    ['a lost connection', () => fake.setConnected(false), nothing, 'Nicht mit dem Backend verbunden', 'Failed to send metadata:'],
    ['a send failure without a message', () => vi.spyOn(fake, 'send').mockRejectedValue(undefined), nothing, 'Metadaten konnten nicht gesendet werden', 'Failed to send metadata:']
  ])('after %s shows the error and stays open with the entries', async (_name, before, after, shown, logged) => {
    form.edit('charge', 'C-99');
    before();
    const done = form.submit();
    await flush();
    await after();
    await done;
    expect(get(form.error)).toBe(shown);
    expect(log.withFirst(logged)).toHaveLength(1);
    expect(onClose).not.toHaveBeenCalled();
    expect(get(userInputValues).get('charge')).toBe('C-17');
  });

  it('a new configuration while open resets the entries and clears the error', async () => {
    form.edit('charge', 'C-99');
    const done = form.submit();
    await flush();
    fake.receive('error', { event: 'user_input', error: 'nein' });
    await done;
    expect(get(form.error)).toBe('nein');
    const before = get(form.fields)[0].field;
    fake.receive('config', { user_input_field_config: { ...FIELDS, charge: { ...FIELDS.charge, Value: 'C-20' } } });
    expect(get(form.error)).toBeNull();
    expect(defaults()).toEqual([['charge', 'C-20'], ['count', 3]]);
    expect(get(form.fields)[0].field).not.toBe(before);
  });

  it('signals opening and closing, and cancelling sends no values', async () => {
    form.setOpen(false);
    await flush();
    expect(fake.sentTypes()).toEqual(['user_interaction_started', 'user_interaction_ended']);
  });
});

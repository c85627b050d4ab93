import { get, type Readable } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { orderedEntries } from '../link/mapOrder';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../link/testing/fakeConnection';
import { packFrame, packMap } from '../link/testing/packedFrames';
import * as config from './configStore';
import { builtInUiTexts, uiTexts } from './uiTexts';

const { ConfigStore } = config;

/** Every store ConfigStore sets on a config, in the order it sets them. */
const CONFIG_ORDER = [
  'productTypes',
  'currentProductType',
  'isInferredProductType',
  'isExternallyControlledProductType',
  'useInputFieldConfig',
  'uiTexts',
  'userInputFieldConfig',
  'userInputValues',
  'imageBaseUrl',
  'useHandsFreeMode',
  'uiLocale',
  'uiModus',
  'operationalModus',
  'pieChartConfig',
  'frameworkVersion',
  'gridLayout',
  'configStamps',
  'configReceivedCount',
  'isConfigLoaded'
] as const;

const stores: Record<string, Readable<unknown>> = { ...config, uiTexts } as unknown as Record<string, Readable<unknown>>;

const grid = { columns: 2, rows: [[1, 2]], slice_counts: { '1': 1, '2': 3 } };
const pie = { Type: 'Parts', Options: [10, 50] };

const FULL = {
  product_types: ['A', 'B'],
  current_product_type: 'B',
  is_inferred_product_type: true,
  is_externally_controlled_product_type: true,
  use_input_field_config: true,
  user_input_field_config: { f1: { Name: 'Charge', Type: 'text', Value: 'X1' }, f2: { Name: 'OK', Type: 'switch' } },
  ui_texts: { Close: 'Close' },
  ui_locale: 'en-US',
  image_port: 8081,
  use_hands_free_mode: true,
  ui_modus_modus: 'PieChart',
  operational_modus: 'Endless',
  pie_chart: pie,
  framework_version: '3.2.1',
  grid_layout: grid,
  model_updated_at: '2025-01-01T10:00:00Z',
  config_updated_at: 17
};

/** Values after a config that carries none of the fields (and after cleanup, for the stores it resets). */
const DEFAULTS: Record<string, unknown> = {
  productTypes: [],
  currentProductType: null,
  isInferredProductType: false,
  isExternallyControlledProductType: false,
  useInputFieldConfig: false,
  userInputFieldConfig: new Map(),
  userInputValues: new Map(),
  imageBaseUrl: '',
  useHandsFreeMode: false,
  uiLocale: 'de-DE',
  uiModus: 'Images',
  operationalModus: 'Default',
  pieChartConfig: null,
  frameworkVersion: '',
  gridLayout: null,
  positionMatchGrid: null
};

function recordNotifications(names: readonly string[]): { log: string[]; stop: () => void } {
  const log: string[] = [];
  const removers = names.map((name) => {
    let initial = true;
    return stores[name].subscribe(() => {
      if (!initial) log.push(name);
      initial = false;
    });
  });
  return { log, stop: () => removers.forEach((remove) => remove()) };
}

let fake: FakeWebSocketService;
let service: InstanceType<typeof ConfigStore>;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  fake = installFakeConnection();
  service = new ConfigStore();
  service.init();
});

afterEach(() => {
  service.cleanup();
  resetFakeConnection();
  uiTexts.set({ ...builtInUiTexts });
  config.uiLocale.set('de-DE');
  config.configStamps.set({ frameworkVersion: '', modelUpdatedAt: null, configUpdatedAt: null });
  config.configReceivedCount.set(0);
  config.isStateCurrent.set(false);
  vi.restoreAllMocks();
});

describe('ConfigStore, config message', () => {
  it('sets every store in its fixed order, stamps before the count', () => {
    const { log, stop } = recordNotifications(CONFIG_ORDER);
    fake.receive('config', { ...FULL, server_started_at: 'ignored here' });
    stop();
    expect(log).toEqual(CONFIG_ORDER);
    expect(get(config.imageBaseUrl)).toBe('http://localhost:8081');
    expect(get(config.userInputValues)).toEqual(new Map([['f1', 'X1']]));
    expect(get(config.configStamps)).toEqual({
      frameworkVersion: '3.2.1',
      modelUpdatedAt: '2025-01-01T10:00:00Z',
      configUpdatedAt: 17
    });
    expect(get(config.isConfigLoaded)).toBe(true);
  });

  it('takes the default for every absent field, never the previous value', () => {
    fake.receive('config', FULL);
    fake.receive('config', {});
    for (const [name, value] of Object.entries(DEFAULTS)) expect(get(stores[name]), name).toEqual(value);
    expect(get(config.configStamps)).toEqual({ frameworkVersion: '', modelUpdatedAt: null, configUpdatedAt: null });
    expect(get(config.configReceivedCount)).toBe(2);
  });

  it.each([
    ['product_types', 'A', 'productTypes', []],
    ['product_types', ['A', 3, null, 'B'], 'productTypes', ['A', 'B']],
    ['current_product_type', 7, 'currentProductType', null],
    ['is_inferred_product_type', 'yes', 'isInferredProductType', false],
    ['image_port', '8081', 'imageBaseUrl', ''],
    ['image_port', 70000, 'imageBaseUrl', ''],
    ['image_port', 8.5, 'imageBaseUrl', ''],
    ['ui_locale', '', 'uiLocale', 'de-DE'],
    ['ui_modus_modus', 'Video', 'uiModus', 'Images'],
    ['operational_modus', 'endless', 'operationalModus', 'Default'],
    ['pie_chart', [1, 2], 'pieChartConfig', null],
    ['grid_layout', { columns: 2, rows: 'x' }, 'gridLayout', null],
    ['user_input_field_config', { ok: { Name: 'A', Value: null }, bad: 'x', worse: null }, 'userInputValues', new Map([['ok', null]])]
  ])('malformed %s %j gives %s = %j', (field, value, name, expected) => {
    fake.receive('config', { ...FULL, [field]: value });
    expect(get(stores[name])).toEqual(expected);
  });

  it('treats a payload that is not a record as an empty configuration', () => {
    fake.receive('config', FULL);
    fake.receive('config', 'nonsense');
    expect(get(config.productTypes)).toEqual([]);
    expect(get(config.isConfigLoaded)).toBe(true);
  });

  it('lays received texts over the current ones and keeps them in later configs', () => {
    fake.receive('config', { ui_texts: { Close: 'Zu', Cancel: '' } });
    fake.receive('config', { ui_texts: { Confirm: 'OK' } });
    fake.receive('config', {});
    const texts = get(uiTexts);
    expect([texts.Close, texts.Cancel, texts.Confirm, texts.StatusBarLocked]).toEqual(['Zu', '', 'OK', 'GESPERRT']);
  });

  it('re-publishes structured values on identical configs; an absent pie chart notifies nobody', () => {
    const { log, stop } = recordNotifications(['pieChartConfig', 'productTypes', 'uiLocale']);
    fake.receive('config', { pie_chart: pie, product_types: ['A'], ui_locale: 'de-DE' });
    fake.receive('config', { pie_chart: pie, product_types: ['A'], ui_locale: 'de-DE' });
    fake.receive('config', { product_types: ['A'] });
    fake.receive('config', { product_types: ['A'] });
    stop();
    expect(log.filter((n) => n === 'pieChartConfig')).toHaveLength(3);
    expect(log.filter((n) => n === 'productTypes')).toHaveLength(4);
    expect(log.filter((n) => n === 'uiLocale')).toHaveLength(0);
    expect(get(config.configReceivedCount)).toBe(4);
  });
});

describe('ConfigStore, field order', () => {
  it('keeps the wire order of the fields, their values and a choice map', () => {
    const choices = packMap([['keine', 'Keine'], [1, 'Eins'], ['2', 'Zwei']]);
    const fields = packMap([
      ['shift', packMap([['Name', 'Schicht'], ['Type', 'dropdown'], ['Values', choices], ['Value', 'keine']])],
      ['10', { Name: 'Zehn', Type: 'int', Value: 10 }],
      ['9', { Name: 'Neun', Type: 'text', Value: 'neun' }]
    ]);
    fake.handleMessage(packFrame('config', packMap([['user_input_field_config', fields]])));

    const config = get(stores.userInputFieldConfig) as Map<string, { Values: Record<string, string> }>;
    expect([...config.keys()]).toEqual(['shift', '10', '9']);
    expect([...(get(stores.userInputValues) as Map<string, unknown>)]).toEqual([['shift', 'keine'], ['10', 10], ['9', 'neun']]);
    expect(orderedEntries(config.get('shift')!.Values)).toEqual([['keine', 'Keine'], ['1', 'Eins'], ['2', 'Zwei']]);
  });
});

describe('ConfigStore, partial updates', () => {
  it('takes a product type name and ignores other product_type payloads', () => {
    fake.receive('config', FULL);
    fake.receive('product_type', { message: 'Umrüsten...' });
    expect(get(config.currentProductType)).toBe('B');
    fake.receive('product_type', 'A');
    expect(get(config.currentProductType)).toBe('A');
  });

  it.each([
    ['one row without slice counts', { columns: 3, rows: [[0, 1, 2]] }, { columns: 3, rows: [[0, 1, 2]], slice_counts: {} }],
    ['columns 0', { columns: 0, rows: [[1]], slice_counts: { '1': 2 } }, { columns: null, rows: [[1]], slice_counts: { '1': 2 } }],
    ['rows as text', { columns: 2, rows: 'x' }, null]
  ])('a layout in the configuration and one in its own message are kept alike: %s', (_name, layout, expected) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    fake.receive('config', { ...FULL, grid_layout: layout });
    const fromConfig = get(config.gridLayout);
    fake.receive('grid_layout', null);
    fake.receive('grid_layout', layout);
    expect([fromConfig, get(config.gridLayout)]).toEqual([expected, expected]);
  });

  it('keeps grid layout and position grid apart; empty payloads clear them', () => {
    fake.receive('config', FULL);
    const positions = [[{ perspective: 1, index: 0 }]];
    fake.receive('cycle_complete', positions);
    fake.receive('new_cycle', null);
    expect(get(config.gridLayout)).toEqual(grid);
    expect(get(config.positionMatchGrid)).toEqual(positions);

    fake.receive('grid_layout', null);
    expect(get(config.gridLayout)).toBeNull();
    fake.receive('config', FULL);
    expect(get(config.gridLayout)).toEqual(grid);
    for (const empty of [{}, [], null]) {
      fake.receive('grid_layout', empty);
      expect(get(config.gridLayout)).toBeNull();
    }
    fake.receive('cycle_complete', []);
    expect(get(config.positionMatchGrid)).toBeNull();
  });
});

describe('ConfigStore, whether the state is current', () => {
  it('is current from a configuration until the connection drops, and again from the next configuration', () => {
    fake.setConnected(true);
    expect(get(config.isStateCurrent)).toBe(false);
    fake.receive('config', FULL);
    expect(get(config.isStateCurrent)).toBe(true);
    fake.setConnected(false);
    expect(get(config.isStateCurrent)).toBe(false);
    fake.setConnected(true);
    fake.receive('is_online', true);
    expect(get(config.isStateCurrent)).toBe(false);
    fake.receive('config', FULL);
    expect(get(config.isStateCurrent)).toBe(true);
    service.cleanup();
    expect(get(config.isStateCurrent)).toBe(true);
  });
});

describe('ConfigStore, cleanup', () => {
  it('resets its stores but keeps texts, locale, stamps and count, and stops listening', () => {
    fake.receive('config', FULL);
    fake.receive('cycle_complete', [[{ perspective: 1, index: 0 }]]);
    service.cleanup();
    for (const [name, value] of Object.entries(DEFAULTS)) {
      if (name !== 'uiLocale') expect(get(stores[name]), name).toEqual(value);
    }
    expect(get(config.isConfigLoaded)).toBe(false);
    expect(get(config.uiLocale)).toBe('en-US');
    expect(get(uiTexts).Close).toBe('Close');
    expect(get(config.configStamps).frameworkVersion).toBe('3.2.1');
    expect(get(config.configReceivedCount)).toBe(1);

    fake.receive('config', FULL);
    expect(get(config.isConfigLoaded)).toBe(false);
  });
});

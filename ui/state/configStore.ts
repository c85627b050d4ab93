import { get, writable } from 'svelte/store';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { orderedEntries } from '../link/mapOrder';
import type {
  GridLayout,
  OperationalModus,
  PieChartConfig,
  PositionMatchGrid,
  UiModus,
  UserInputField
} from '../link/protocol';
import { checkedGridLayout, checkedPositionGrid } from './recordChecks';
import { StoreService } from './StoreService';
import { DEFAULT_UI_LOCALE, mergeUiTexts, uiTexts } from './uiTexts';

/** Field key to the backend's field description, in the backend's order. */
export type UserInputFieldConfig = ReadonlyMap<string, UserInputField>;
/** Field key to the value stored for it, in the order of the fields. */
export type UserInputValues = ReadonlyMap<string, unknown>;

export interface ConfigStamps {
  frameworkVersion: string;
  modelUpdatedAt: unknown;
  configUpdatedAt: unknown;
}

const UI_MODI: readonly UiModus[] = ['Images', 'PieChart', 'Placeholder'];
const OPERATIONAL_MODI: readonly OperationalModus[] = ['Default', 'Endless', 'Conveyor'];
const IMAGE_HOST = 'http://localhost:';

export const productTypes = writable<string[]>([]);
export const currentProductType = writable<string | null>(null);
export const isInferredProductType = writable(false);
export const isExternallyControlledProductType = writable(false);
export const useInputFieldConfig = writable(false);
export const userInputFieldConfig = writable<UserInputFieldConfig>(new Map());
export const userInputValues = writable<UserInputValues>(new Map());
export const imageBaseUrl = writable('');
export const useHandsFreeMode = writable(false);
export const uiLocale = writable(DEFAULT_UI_LOCALE);
export const uiModus = writable<UiModus>('Images');
export const operationalModus = writable<OperationalModus>('Default');
export const pieChartConfig = writable<PieChartConfig | null>(null);
export const frameworkVersion = writable('');
export const gridLayout = writable<GridLayout | null>(null);
export const positionMatchGrid = writable<PositionMatchGrid | null>(null);
export const configStamps = writable<ConfigStamps>({ frameworkVersion: '', modelUpdatedAt: null, configUpdatedAt: null });
export const configReceivedCount = writable(0);
export const isConfigLoaded = writable(false);
/**
 * Whether what the stores hold is what the backend says now: false from a lost connection until the
 * backend's next configuration has arrived, so that views do not show the station's last words as current.
 */
export const isStateCurrent = writable(false);

type Fields = Record<string, unknown>;

const isRecord = (value: unknown): value is Fields =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const bool = (value: unknown): boolean => (typeof value === 'boolean' ? value : false);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;
const stamp = (value: unknown): unknown => (value === undefined ? null : value);

function imageAddress(port: unknown): string {
  // Without a valid port there is no address to load images from; an empty base makes that plain.
  const valid = typeof port === 'number' && Number.isInteger(port) && port > 0 && port <= 65535;
  return valid ? IMAGE_HOST + String(port) : '';
}

/** Field records keyed by field id; entries that are not records cannot describe a field. */
function fieldConfig(value: unknown): UserInputFieldConfig {
  if (!isRecord(value)) return new Map();
  return new Map(orderedEntries(value).filter((entry): entry is [string, UserInputField] => isRecord(entry[1])));
}

/** The values carried by the fields themselves; a present null counts as a value. */
function fieldValues(config: UserInputFieldConfig): UserInputValues {
  return new Map([...config].filter(([, field]) => Object.hasOwn(field, 'Value')).map(([key, field]) => [key, field.Value]));
}

/** Applies one configuration; every field takes its default when absent, never the previous value. */
function applyConfig(payload: unknown): void {
  const config: Fields = isRecord(payload) ? payload : {};
  productTypes.set(Array.isArray(config.product_types) ? config.product_types.filter((t): t is string => typeof t === 'string') : []);
  currentProductType.set(typeof config.current_product_type === 'string' ? config.current_product_type : null);
  isInferredProductType.set(bool(config.is_inferred_product_type));
  isExternallyControlledProductType.set(bool(config.is_externally_controlled_product_type));
  useInputFieldConfig.set(bool(config.use_input_field_config));

  uiTexts.set(mergeUiTexts(get(uiTexts), config.ui_texts));

  const fields = fieldConfig(config.user_input_field_config);
  userInputFieldConfig.set(fields);
  userInputValues.set(fieldValues(fields));

  imageBaseUrl.set(imageAddress(config.image_port));

  useHandsFreeMode.set(bool(config.use_hands_free_mode));
  uiLocale.set(typeof config.ui_locale === 'string' && config.ui_locale !== '' ? config.ui_locale : DEFAULT_UI_LOCALE);
  uiModus.set(oneOf(config.ui_modus_modus, UI_MODI, 'Images'));
  operationalModus.set(oneOf(config.operational_modus, OPERATIONAL_MODI, 'Default'));
  pieChartConfig.set(isRecord(config.pie_chart) ? (config.pie_chart as unknown as PieChartConfig) : null);
  frameworkVersion.set(text(config.framework_version));
  gridLayout.set(checkedGridLayout(config.grid_layout));

  configStamps.set({
    frameworkVersion: text(config.framework_version),
    modelUpdatedAt: stamp(config.model_updated_at),
    configUpdatedAt: stamp(config.config_updated_at)
  });
  // After the stamps: whoever sees the count rise finds the new stamps in place.
  configReceivedCount.update((count) => count + 1);
  isConfigLoaded.set(true);
  isStateCurrent.set(true);
}

/** Keeps what the backend's configuration says, plus the later product type, grid and position updates. */
export class ConfigStore extends StoreService {
  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('product_type', (_type, payload) => {
        if (typeof payload === 'string') currentProductType.set(payload);
      }),
      connection.onConnectionChange((connected) => {
        if (!connected) isStateCurrent.set(false);
      }),
      connection.on('config', (_type, payload) => applyConfig(payload)),
      connection.on('grid_layout', (_type, payload) => gridLayout.set(checkedGridLayout(payload))),
      connection.on('cycle_complete', (_type, payload) => positionMatchGrid.set(checkedPositionGrid(payload)))
    );
  }

  /** Texts, locale, stamps, the receive count and whether the state is current survive: a reset keeps the screen's language. */
  protected onCleanup(): void {
    this.unsubscribeAll();
    productTypes.set([]);
    currentProductType.set(null);
    isInferredProductType.set(false);
    isExternallyControlledProductType.set(false);
    useInputFieldConfig.set(false);
    userInputFieldConfig.set(new Map());
    userInputValues.set(new Map());
    imageBaseUrl.set('');
    useHandsFreeMode.set(false);
    uiModus.set('Images');
    operationalModus.set('Default');
    pieChartConfig.set(null);
    frameworkVersion.set('');
    gridLayout.set(null);
    positionMatchGrid.set(null);
    isConfigLoaded.set(false);
  }
}

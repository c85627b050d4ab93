import { ConfigStore } from '../state/configStore';
import { ConveyorStateStore } from '../state/conveyorStateStore';
import { EndlessStateStore } from '../state/endlessStateStore';
import { ErrorPageStore } from '../state/errorPageStore';
import { InferenceStore } from '../state/inferenceStore';
import { InfoTextStore } from '../state/infoTextStore';
import { LastImageTimeStore } from '../state/lastImageTimeStore';
import { LockStore } from '../state/lockStore';
import { OnlineStore } from '../state/onlineStore';
import { OutputHandlerStore } from '../state/outputHandlerStore';
import { PieChartStore } from '../state/pieChartStore';
import { PopupStore } from '../state/popupStore';
import { ProductTypeChangeStore } from '../state/productTypeChangeStore';
import { RecordingStateStore } from '../state/recordingStateStore';
import { ScreenLockStore } from '../state/screenLockStore';
import { UpdateStore } from '../update/updateStore';
import type { StoreServiceClass } from './storeFactory';

/**
 * The store services in the order they start. Handlers for a shared message type run in this order,
 * so, for example, ConfigStore applies a new product type before ProductTypeChangeStore ends the change.
 */
export const STORE_SERVICES: readonly StoreServiceClass[] = [
  InferenceStore,
  ConfigStore,
  LockStore,
  RecordingStateStore,
  OnlineStore,
  UpdateStore,
  ErrorPageStore,
  OutputHandlerStore,
  PopupStore,
  InfoTextStore,
  LastImageTimeStore,
  ScreenLockStore,
  EndlessStateStore,
  ConveyorStateStore,
  ProductTypeChangeStore,
  PieChartStore
];

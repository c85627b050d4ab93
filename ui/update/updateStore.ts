import { WebSocketFactory } from '../link/WebSocketFactory';
import { StoreService } from '../state/StoreService';
import { checkHostUpdate } from './checkHostUpdate';
import {
  hasBackendUpdate,
  lastBackendUpdateCheckedAt,
  lastUpdated,
  resetUpdateState,
  type ModelStamp
} from './updateState';

export * from './updateState';
export { checkHostUpdate } from './checkHostUpdate';
export { checkBackendUpdate } from './checkBackendUpdate';
export { cancelUpdate, performUpdate } from './performUpdate';

/** Interval of the periodic check for a new terminal version. */
export const HOST_UPDATE_CHECK_INTERVAL_MS = 3600000;

function fieldOf(payload: unknown, name: string): unknown {
  return typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>)[name] : undefined;
}

function modelStampOf(payload: unknown): ModelStamp | null {
  const stamp = fieldOf(payload, 'model_updated_at');
  return typeof stamp === 'string' || typeof stamp === 'number' ? stamp : null;
}

/** Update availability of the backend (from the backend) and of the terminal (from the host updater). */
export class UpdateStore extends StoreService {
  private periodicCheck: ReturnType<typeof setInterval> | null = null;

  protected onInit(): void {
    const connection = WebSocketFactory.getInstance();
    this.subscriptions.push(
      connection.on('config', (_type, payload) => {
        hasBackendUpdate.set(fieldOf(payload, 'has_updates') === true);
        lastUpdated.set(modelStampOf(payload));
      }),
      connection.on('check_updates', (_type, payload) => {
        hasBackendUpdate.set(fieldOf(payload, 'has_updates') === true);
        lastBackendUpdateCheckedAt.set(Date.now());
      }),
      // A refused check is answered too: the flag stays, a waiting dialog stops waiting.
      connection.onError('check_updates', (error) => {
        console.error('[update-store] checkBackendUpdate(): backend error —', error);
        lastBackendUpdateCheckedAt.set(Date.now());
      })
    );

    console.log('[update-store] onInit: scheduling initial Host update check');
    void checkHostUpdate();
    this.periodicCheck = setInterval(() => {
      console.log('[update-store] interval: running periodic Host update check');
      void checkHostUpdate();
    }, HOST_UPDATE_CHECK_INTERVAL_MS);
  }

  protected onCleanup(): void {
    this.unsubscribeAll();
    if (this.periodicCheck !== null) clearInterval(this.periodicCheck);
    this.periodicCheck = null;
    resetUpdateState();
  }
}

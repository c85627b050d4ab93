import { vi } from 'vitest';
import { installFakeConnection, resetFakeConnection, type FakeWebSocketService } from '../../link/testing/fakeConnection';
import {
  cancelUpdate,
  lastBackendUpdateCheckedAt,
  lastHostUpdateCheckedAt,
  resetUpdateState,
  UpdateStore
} from '../updateStore';
import { installFakeHostBridge, removeFakeHostBridge, type FakeHostBridge } from './fakeHostBridge';
import { captureUpdateLog } from './logCapture';

export interface UpdateTestbed {
  connection: FakeWebSocketService;
  host: FakeHostBridge;
  /** Ends a run still going and puts the update state, the host and the connection back. */
  stop(): Promise<void>;
}

/**
 * A started UpdateStore over a fake connection and a fake host whose update check answers with
 * `check()`; the log is captured. Needs fake timers.
 */
export async function startUpdateTestbed(check: () => unknown = () => null): Promise<UpdateTestbed> {
  captureUpdateLog();
  const connection = installFakeConnection();
  const host = installFakeHostBridge();
  host.handle('plugin:app|version', () => '43.7.0');
  host.handle('updater_env_info', () => 'APPIMAGE=NOT SET');
  host.handle('plugin:updater|check', () => check());
  const store = new UpdateStore();
  store.init();
  await vi.advanceTimersByTimeAsync(0);
  return {
    connection,
    host,
    async stop() {
      cancelUpdate();
      await vi.advanceTimersByTimeAsync(0);
      store.cleanup();
      resetUpdateState();
      lastBackendUpdateCheckedAt.set(null);
      lastHostUpdateCheckedAt.set(null);
      removeFakeHostBridge();
      resetFakeConnection();
    }
  };
}

import { derived } from 'svelte/store';
import { isConnected } from '../link/connectionState';
import { isConfigLoaded } from '../state/configStore';
import { uiTexts } from '../state/uiTexts';

export interface StartPageStatus {
  message: string;
  /** Connected and configured: the start page moves on to the main page. */
  ready: boolean;
}

/** What the start page shows while the UI connects and loads its configuration. */
export const startPageStatus = derived(
  [isConnected, isConfigLoaded, uiTexts],
  ([connected, configured, texts]): StartPageStatus => {
    if (!connected) return { message: texts.PageConnectingToBackend, ready: false };
    if (!configured) return { message: texts.PageLoadingConfiguration, ready: false };
    return { message: texts.PageInitializing, ready: true };
  }
);

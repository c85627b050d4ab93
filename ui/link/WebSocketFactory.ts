import { isConnected } from './connectionState';
import { connectionUrl } from './mock/mockBackendUrl';
import { MockWebSocketService } from './mock/MockWebSocketService';
import { simulatedBackendMarker } from './protocol';
import type { ConnectionConfig, WebSocketService } from './WebSocketService';
import { WebSocketServiceBrowser } from './WebSocketServiceBrowser';

/** Builds, starts and hands out the one backend connection. */
export class WebSocketFactory {
  static instance: WebSocketService | null = null;

  /** Builds the connection, mirrors its state into `isConnected` and makes the first attempt. Never rejects. */
  static async create(): Promise<void> {
    try {
      const config: ConnectionConfig = { url: connectionUrl() };
      console.log('[ws] create() url:', config.url);
      const service = WebSocketFactory._selectService(config);
      WebSocketFactory.instance = service;
      service.onConnectionChange((connected) => isConnected.set(connected));
      console.log('[ws] connect() begin');
      await service.connect();
      console.log('[ws] connect() resolved');
    } catch (error) {
      console.error('[ws] Failed to initialize WebSocket:', error instanceof Error ? error.message : 'Unknown error');
      isConnected.set(false);
    }
  }

  static getInstance(): WebSocketService {
    if (!WebSocketFactory.instance) throw new Error('WebSocketFactory not initialized. Call create() first.');
    return WebSocketFactory.instance;
  }

  static isInitialized(): boolean {
    return WebSocketFactory.instance !== null;
  }

  /** The transport for a configuration: the simulated backend for a "MOCK" URL, else the web view's WebSocket. */
  static _selectService(config: ConnectionConfig): WebSocketService {
    if (config.url.includes(simulatedBackendMarker)) {
      console.log('[ws] selected service: MockWebSocketService');
      return new MockWebSocketService(config);
    }
    console.log('[ws] selected service: WebSocketServiceBrowser');
    return new WebSocketServiceBrowser(config);
  }
}

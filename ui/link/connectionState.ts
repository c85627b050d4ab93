import { writable } from 'svelte/store';

/** Mirrors the backend connection state; only WebSocketFactory writes it. */
export const isConnected = writable(false);

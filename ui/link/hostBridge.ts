/**
 * The page's side of the host's command bridge. The host injects `window.hostBridge` before any
 * page script runs; in an ordinary browser there is none and host commands are unavailable.
 */

export interface HostBridge {
  /** Runs a host command; completes with its result or fails with the host's error. */
  invoke(cmd: string, args?: Record<string, unknown>, options?: Record<string, unknown>): Promise<unknown>;
  /** Makes a page function callable by the host; returns its id. */
  transformCallback(fn: (argument: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

/** Name of the host's global API object, which also marks a page running inside the host. */
export const HOST_API_GLOBAL = 'hostApi';

type HostPage = { hostBridge?: HostBridge } & { [HOST_API_GLOBAL]?: unknown };

const hostPage = (): HostPage | undefined => (globalThis as { window?: HostPage }).window;

/** The injected bridge, or null outside the host. */
export function getHostBridge(): HostBridge | null {
  return hostPage()?.hostBridge ?? null;
}

/** Whether the page runs inside the host: the bridge or the host's global API object is present. */
export function isHostEnvironment(): boolean {
  const page = hostPage();
  return page?.hostBridge != null || page?.[HOST_API_GLOBAL] != null;
}

/** Runs a host command and passes on its result, or the host's failure unchanged. */
export function invokeHostCommand<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
  options?: Record<string, unknown>
): Promise<T> {
  const bridge = getHostBridge();
  if (!bridge) return Promise.reject(new Error(`Host bridge not available for ${cmd}`));
  try {
    return bridge.invoke(cmd, args, options) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Fire-and-forget host command without arguments; a failure only reaches the console. */
export function invokeHost(cmd: string): void {
  invokeHostCommand(cmd).catch((error: unknown) => console.error(`[host] ${cmd} failed:`, error));
}

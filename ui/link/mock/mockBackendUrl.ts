import { backendWsUrl } from '../protocol';

/**
 * The URL the connection uses: the fixed backend address, except in a development build that names
 * another one in VITE_BACKEND_URL (`vite dev --mode mock` names a "MOCK" URL, which selects the
 * simulated backend). A production build always uses the fixed address.
 */
export function connectionUrl(): string {
  if (!import.meta.env.DEV) return backendWsUrl;
  const configured: unknown = import.meta.env.VITE_BACKEND_URL;
  return typeof configured === 'string' && configured !== '' ? configured : backendWsUrl;
}

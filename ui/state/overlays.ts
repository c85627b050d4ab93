import { writable } from 'svelte/store';

/** Whether the result overlays are drawn over the image grid; lives as long as the UI, never reset. */
export const overlaysVisible = writable(true);

export function toggleOverlays(): void {
  overlaysVisible.update((visible) => !visible);
}

/**
 * Base of every store service: `init` runs `onInit` once, `cleanup` runs `onCleanup` once after an init.
 * Services keep the removers their subscriptions return in `subscriptions`; the default `onCleanup`
 * calls them, and services add the reset of their own stores.
 */
export abstract class StoreService {
  isInitialized = false;
  protected subscriptions: Array<() => void> = [];

  init(): void {
    if (this.isInitialized) return;
    this.isInitialized = true;
    this.onInit();
  }

  cleanup(): void {
    if (!this.isInitialized) return;
    this.onCleanup();
    this.isInitialized = false;
  }

  protected abstract onInit(): void;

  protected onCleanup(): void {
    this.unsubscribeAll();
  }

  protected unsubscribeAll(): void {
    for (const remove of this.subscriptions.splice(0)) remove();
  }
}

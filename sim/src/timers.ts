type Handle = ReturnType<typeof setTimeout>;

/** Owns a group of timers so that one call cancels all of them. */
export class Timers {
  private readonly handles = new Map<Handle, (() => void) | null>();

  after(ms: number, action: () => void): void {
    const handle = setTimeout(() => {
      this.handles.delete(handle);
      action();
    }, ms);
    this.handles.set(handle, null);
  }

  /** Resolves with true after `ms`, or with false as soon as the group is cancelled. */
  sleep(ms: number): Promise<boolean> {
    return new Promise((resolve) => {
      const handle = setTimeout(() => {
        this.handles.delete(handle);
        resolve(true);
      }, ms);
      this.handles.set(handle, () => resolve(false));
    });
  }

  cancelAll(): void {
    for (const [handle, onCancel] of this.handles) {
      clearTimeout(handle);
      onCancel?.();
    }
    this.handles.clear();
  }
}

import { describe, expect, it } from 'vitest';
import { StoreService } from './StoreService';

class Probe extends StoreService {
  calls: string[] = [];
  protected onInit(): void {
    this.calls.push('init');
    this.subscriptions.push(() => this.calls.push('unsubscribed'));
  }
  protected onCleanup(): void {
    super.onCleanup();
    this.calls.push('cleanup');
  }
}

describe('StoreService', () => {
  it('runs each hook once per cycle and removes its subscriptions on cleanup', () => {
    const s = new Probe();
    s.cleanup();
    s.init();
    s.init();
    s.cleanup();
    s.cleanup();
    s.init();
    expect(s.calls).toEqual(['init', 'unsubscribed', 'cleanup', 'init']);
    expect(s.isInitialized).toBe(true);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { STALL_TIMEOUT_MS, STALL_TIMEOUT_UNKNOWN_LENGTH_MS, withStallGuard } from './stallGuard';
import type { DownloadProgress } from './updateState';

/** A download the test drives: progress records and completion come when the test says. */
function scriptedDownload() {
  let report: (progress: DownloadProgress) => void = () => {};
  let finish: () => void = () => {};
  let fail: (failure: unknown) => void = () => {};
  let abandoned: AbortSignal | null = null;
  const download = (onProgress: (progress: DownloadProgress) => void, signal: AbortSignal) =>
    new Promise<void>((resolve, reject) => {
      abandoned = signal;
      report = onProgress;
      finish = resolve;
      fail = reject;
    });
  return {
    download,
    progress: (p: DownloadProgress) => report(p),
    finish: () => finish(),
    fail: (failure: unknown) => fail(failure),
    /** Whether the guard told the download to stop. */
    abandoned: () => abandoned?.aborted
  };
}

function outcomeOf(promise: Promise<unknown>) {
  const outcome: { value?: 'done' | string } = {};
  promise.then(
    () => (outcome.value = 'done'),
    (failure: Error | string) => (outcome.value = failure instanceof Error ? failure.message : failure)
  );
  return outcome;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('withStallGuard', () => {
  it.each([
    ['no event at all', [], STALL_TIMEOUT_MS],
    ['known size', [{ downloaded: 0, contentLength: 100 }], STALL_TIMEOUT_MS],
    ['unknown size', [{ downloaded: 0, contentLength: null }], STALL_TIMEOUT_UNKNOWN_LENGTH_MS],
    [
      'size learnt after an unknown start',
      [
        { downloaded: 0, contentLength: null },
        { downloaded: 10, contentLength: 100 }
      ],
      STALL_TIMEOUT_MS
    ]
  ])('fails as stalled after the limit of the last record: %s', async (_name, records, limit) => {
    const run = scriptedDownload();
    const seen: DownloadProgress[] = [];
    const outcome = outcomeOf(withStallGuard(run.download, (p) => seen.push(p), new AbortController().signal));
    for (const record of records) run.progress(record);

    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(outcome.value).toBeUndefined();
    expect(run.abandoned()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome.value).toBe('Download stalled — no progress received');
    expect(run.abandoned()).toBe(true);
    expect(seen).toEqual(records);
  });

  it('restarts the limit with every record, so a slow but steady download completes', async () => {
    const run = scriptedDownload();
    const outcome = outcomeOf(withStallGuard(run.download, () => {}, new AbortController().signal));
    for (let i = 1; i <= 5; i++) {
      await vi.advanceTimersByTimeAsync(STALL_TIMEOUT_MS - 1);
      run.progress({ downloaded: i, contentLength: 5 });
    }
    run.finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('done');
    expect(run.abandoned()).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('fails with the download failure and stops its timer', async () => {
    const run = scriptedDownload();
    const outcome = outcomeOf(withStallGuard(run.download, () => {}, new AbortController().signal));
    run.fail('signature check failed');
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('signature check failed');
    expect(run.abandoned()).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('fails with "cancelled" on cancellation and passes no later records on', async () => {
    const run = scriptedDownload();
    const controller = new AbortController();
    const seen: DownloadProgress[] = [];
    const outcome = outcomeOf(withStallGuard(run.download, (p) => seen.push(p), controller.signal));
    run.progress({ downloaded: 1, contentLength: 10 });
    controller.abort();
    run.progress({ downloaded: 2, contentLength: 10 });
    run.finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(outcome.value).toBe('cancelled');
    expect(run.abandoned()).toBe(true);
    expect(seen).toEqual([{ downloaded: 1, contentLength: 10 }]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

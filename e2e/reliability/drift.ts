// How the soak turns a saw-tooth of memory samples into a drift: the medians of ten-minute windows (the web
// process's collector swings it by hundreds of MB, so single samples would fit the saw-tooth), fitted by
// least squares, leaving out the warm-up, where caches fill and the engine settles.
import { median } from './report.ts';

export const WINDOW_MINUTES = 10;
/** Samples before this minute are the warm-up and not part of the fit. */
export const WARM_UP_MINUTES = 30;

/** `[minute, MB]` samples of one figure. */
export type Series = Array<[number, number]>;

/** Least-squares slope of y over x. */
function slope(points: Series): number {
  const n = points.length;
  const mx = points.reduce((sum, [x]) => sum + x, 0) / n;
  const my = points.reduce((sum, [, y]) => sum + y, 0) / n;
  const sxy = points.reduce((sum, [x, y]) => sum + (x - mx) * (y - my), 0);
  const sxx = points.reduce((sum, [x]) => sum + (x - mx) ** 2, 0);
  return sxx === 0 ? 0 : sxy / sxx;
}

/**
 * The medians of the ten-minute windows after the warm-up, each placed at the median of its samples'
 * minutes; a window with fewer than half the samples of a full one (the run's last, cut short) is left out.
 */
export function windowMedians(series: Series, sampleMinutes: number): Series {
  const windows = new Map<number, Series>();
  for (const sample of series) {
    if (sample[0] < WARM_UP_MINUTES) continue;
    const window = Math.floor((sample[0] - WARM_UP_MINUTES) / WINDOW_MINUTES);
    windows.set(window, [...(windows.get(window) ?? []), sample]);
  }
  const full = WINDOW_MINUTES / sampleMinutes;
  return [...windows.values()]
    .filter((samples) => samples.length >= full / 2)
    .map((samples): [number, number] => [median(samples.map(([minute]) => minute)), median(samples.map(([, mb]) => mb))]);
}

/** MB per hour fitted through the window medians; null when fewer than two windows are complete enough. */
export function driftPerHour(series: Series, sampleMinutes: number): number | null {
  const points = windowMedians(series, sampleMinutes);
  return points.length < 2 ? null : slope(points) * 60;
}

/** The shortest run whose drift can be fitted: the warm-up and two windows. */
export const SHORTEST_FIT_MINUTES = WARM_UP_MINUTES + 2 * WINDOW_MINUTES;

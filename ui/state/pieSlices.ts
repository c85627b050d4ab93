import { classColor } from './labelColor';
import type { CountMap } from './pieChartAggregator';

export interface PieSlice {
  label: string;
  count: number;
  percentage: number;
  color: string;
  path: string;
}

/** The chart's geometry in its 300 by 300 box; angles in degrees, clockwise, 0 pointing right. */
const CENTRE_X = 150;
const CENTRE_Y = 150;
const RADIUS = 140;
const START_ANGLE = -90;

/** An arc cannot end where it starts, so the full disc ends a hair left of the top. */
const FULL_DISC_PATH = `M ${CENTRE_X} ${CENTRE_Y - RADIUS} A ${RADIUS} ${RADIUS} 0 1 1 149.999 ${CENTRE_Y - RADIUS} Z`;

function pointAt(angle: number): string {
  const radians = (angle * Math.PI) / 180;
  return `${CENTRE_X + RADIUS * Math.cos(radians)} ${CENTRE_Y + RADIUS * Math.sin(radians)}`;
}

function slicePath(start: number, end: number): string {
  const largeArc = (((end - start) % 360) + 360) % 360 > 180 ? 1 : 0;
  return `M ${CENTRE_X} ${CENTRE_Y} L ${pointAt(start)} A ${RADIUS} ${RADIUS} 0 ${largeArc} 1 ${pointAt(end)} Z`;
}

function orderLabels(labels: string[]): string[] {
  return labels.sort((a, b) => {
    if (a === b) return 0;
    if (a === 'OK') return -1;
    if (b === 'OK') return 1;
    return a.localeCompare(b);
  });
}

/**
 * Slices of the pie in drawing order, "OK" first. A slice holding the whole count is drawn as the
 * full disc: as a wedge its arc would start and end at the same point and draw nothing.
 */
export function buildPieSlices(counts: CountMap): PieSlice[] {
  let total = 0;
  for (const count of counts.values()) total += count;
  if (!(total > 0)) return [];

  const slices: PieSlice[] = [];
  let start = START_ANGLE;
  for (const label of orderLabels([...counts.keys()])) {
    const count = counts.get(label)!;
    const sweep = (count / total) * 360;
    const end = start + sweep;
    slices.push({
      label,
      count,
      percentage: (count / total) * 100,
      color: classColor(label),
      path: count === total ? FULL_DISC_PATH : slicePath(start, end)
    });
    start = end;
  }
  return slices;
}

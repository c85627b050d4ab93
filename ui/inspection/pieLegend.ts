/** A percentage with exactly one decimal, rounded half up: 2/3 of the parts read 66.7. */
export function percentText(percentage: number): string {
  return (Math.round(percentage * 10) / 10).toFixed(1);
}

/** The legend's figures for one slice: the count and its share, for example 12 (37.5%). */
export function legendFigures(count: number, percentage: number): string {
  return `${count} (${percentText(percentage)}%)`;
}

import { formatOneDecimal } from '../state/uiTexts';

/** A percentage with exactly one decimal, rounded half up, in the locale's way: 2/3 of the parts read 66,7 in German. */
export function percentText(percentage: number, locale: string): string {
  return formatOneDecimal(Math.round(percentage * 10) / 10, locale);
}

/** The legend's figures for one slice: the count and its share, for example 12 (37,5%). */
export function legendFigures(count: number, percentage: number, locale: string): string {
  return `${count} (${percentText(percentage, locale)}%)`;
}

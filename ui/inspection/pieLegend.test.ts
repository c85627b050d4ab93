import { describe, expect, it } from 'vitest';
import { legendFigures } from './pieLegend';

describe('pie legend figures', () => {
  it.each([
    [1, (1 / 3) * 100, '1 (33,3%)'],
    [2, (2 / 3) * 100, '2 (66,7%)'],
    [5, 100, '5 (100,0%)'],
    [0, 0, '0 (0,0%)'],
    [12, 37.5, '12 (37,5%)'],
    [1, 0.05, '1 (0,1%)'],
    [3, 99.96, '3 (100,0%)']
  ])('count %d at %d%% reads %s', (count, percentage, expected) => {
    expect(legendFigures(count, percentage, 'de-DE')).toBe(expected);
  });

  it('writes the share in the locale the station chose', () => {
    expect(legendFigures(12, 37.5, 'en-US')).toBe('12 (37.5%)');
  });
});

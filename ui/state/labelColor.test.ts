import { describe, expect, it } from 'vitest';
import { classColor, labelColor, labelPalette, NO_DEFECT_COLOR } from './labelColor';

describe('labelColor', () => {
  it('orders the palette by hue, then saturation, then lightness', () => {
    expect(labelPalette).toHaveLength(24);
    expect(labelPalette.slice(0, 5)).toEqual([
      'hsl(0, 85%, 52%)',
      'hsl(0, 85%, 66%)',
      'hsl(0, 100%, 52%)',
      'hsl(0, 100%, 66%)',
      'hsl(12, 85%, 52%)'
    ]);
    expect(labelPalette[23]).toBe('hsl(60, 100%, 66%)');
  });

  it.each([
    ['abc', 3, 'hsl(0, 100%, 66%)'],
    ['OK', 15, 'hsl(36, 100%, 66%)'],
    // the hash passes 2^31 here, so the signed wrap decides the entry
    ['DISCOLORATION', 23, 'hsl(60, 100%, 66%)'],
    ['DENT', 8, 'hsl(24, 85%, 52%)']
  ])('%s gets palette entry %i', (label, index, colour) => {
    expect(labelPalette[index]).toBe(colour);
    expect(labelColor(label)).toBe(colour);
  });

  it('colours a missing label like the empty one', () => {
    expect(labelColor(null)).toBe(labelColor(''));
    expect(labelColor(undefined)).toBe(labelPalette[5381 % 24]);
  });

  it('draws a class in its palette colour, and "OK" in the verdict green', () => {
    expect([classColor('DENT'), classColor('OK'), classColor('ok')]).toEqual([labelColor('DENT'), NO_DEFECT_COLOR, labelColor('ok')]);
  });
});

import { describe, expect, it } from 'vitest';
import { scrollDelta, type Band } from './keepInView';

const band = (top: number, bottom: number): Band => ({ top, bottom });

describe('scrollDelta', () => {
  // The view is 100..300; a block is label + field + error, the field inside it.
  it.each<[string, Band, Band, number]>([
    ['block in view: no scroll', band(120, 280), band(150, 200), 0],
    ['block below the view: its bottom comes to the view bottom', band(400, 520), band(430, 480), 220],
    ['block above the view: its top comes to the view top', band(20, 140), band(50, 100), -80],
    ['a block taller than the view: its bottom (the error) at the view bottom, the label gives way', band(350, 600), band(480, 530), 300],
    ['a block taller than the view whose field would leave the top: the field top at the view top', band(350, 600), band(380, 430), 280],
    ['a block taller than the view, scrolled past: its bottom comes back to the view bottom', band(-300, 250), band(150, 200), -50],
    ['a field taller than the view: its top at the view top', band(400, 800), band(400, 800), 300],
    ['exactly in view at both edges: no scroll', band(100, 300), band(150, 250), 0]
  ])('%s', (_name, block, field, expected) => {
    expect(scrollDelta(band(100, 300), block, field)).toBe(expected);
  });
});

const HUES = [0, 12, 24, 36, 48, 60];
const SATURATIONS = [85, 100];
const LIGHTNESSES = [52, 66];

/** 24 warm colours from red to yellow; green stays reserved for "no defect". */
export const labelPalette: readonly string[] = HUES.flatMap((h) =>
  SATURATIONS.flatMap((s) => LIGHTNESSES.map((l) => `hsl(${h}, ${s}%, ${l}%)`))
);

/**
 * The colour of a defect class: a djb2-style hash (h = h * 33 + c over UTF-16 code units, kept in
 * signed 32 bits) picks a palette entry, so one label has one colour in outlines, badges and charts.
 * A missing label is coloured like the empty one.
 */
export function labelColor(label: string | null | undefined): string {
  const text = label ?? '';
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) | 0;
  return labelPalette[Math.abs(h) % labelPalette.length];
}

/** The verdict green of a defect-free image's frame. */
export const NO_DEFECT_COLOR = '#22C55E';

/**
 * The colour a class is drawn in, everywhere: "OK" is no defect and takes the verdict green, so that
 * the passed share never reads as a defect class; every other label takes its palette colour.
 */
export function classColor(label: string | null | undefined): string {
  return label === 'OK' ? NO_DEFECT_COLOR : labelColor(label);
}

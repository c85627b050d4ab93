/**
 * Equality of two configuration stamps. They are opaque; a backend may send a structured value,
 * which decodes to a new object on every configuration, so those compare by content.
 */
export function sameStamp(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

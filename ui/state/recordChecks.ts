import type { AnnotationRecord, ErrorPagePayload, GridLayout, PopupRecord, PositionMatchGrid } from '../link/protocol';
import { valueForLog } from '../link/logPayload';

/**
 * Checks for the records whose fields the protocol declares required, applied where they enter, so that
 * a view can trust its store's type. What does not fit is dropped with a log line naming it.
 */

type Fields = Record<string, unknown>;

export const isRecord = (value: unknown): value is Fields =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const isCount = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0;
const isOptional = (value: unknown, check: (present: unknown) => boolean): boolean =>
  value === undefined || value === null || check(value);

function drop(what: string, value: unknown): null {
  console.warn(`[ws] dropped ${what} that does not fit the protocol:`, valueForLog(value));
  return null;
}

/** A layout with a column count, rows of perspective numbers and a slice count per perspective; null (none) stays none. */
export function checkedGridLayout(value: unknown): GridLayout | null {
  if (value === undefined || value === null) return null;
  const fits =
    isRecord(value) &&
    isCount(value.columns) &&
    Array.isArray(value.rows) &&
    value.rows.every((row) => Array.isArray(row) && row.every(isCount)) &&
    isRecord(value.slice_counts) &&
    Object.values(value.slice_counts).every(isCount);
  return fits ? (value as unknown as GridLayout) : drop('grid layout', value);
}

/** A non-empty list of rows of { perspective, index }; an empty or absent grid is none. */
export function checkedPositionGrid(value: unknown): PositionMatchGrid | null {
  if (value === undefined || value === null || (Array.isArray(value) && value.length === 0)) return null;
  const fits =
    Array.isArray(value) &&
    value.every(
      (row) => Array.isArray(row) && row.every((entry) => isRecord(entry) && isCount(entry.perspective) && isCount(entry.index))
    );
  return fits ? (value as PositionMatchGrid) : drop('position grid', value);
}

/** A popup with a text message (absent counts as empty), an optional modal flag and confirm text. */
export function checkedPopup(value: unknown): PopupRecord | null {
  if (value === undefined || value === null) return null;
  const fits =
    isRecord(value) &&
    isOptional(value.message, (message) => typeof message === 'string') &&
    isOptional(value.is_modal, (modal) => typeof modal === 'boolean') &&
    isOptional(value.confirm_text, (confirm) => typeof confirm === 'string');
  if (!fits) return drop('popup', value);
  return { ...value, message: typeof value.message === 'string' ? value.message : '' } as PopupRecord;
}

/** An error page with a text title, a text message (absent counts as empty) and an optional text or number code. */
export function checkedErrorPage(value: unknown): ErrorPagePayload | null {
  const fits =
    isRecord(value) &&
    typeof value.title === 'string' &&
    isOptional(value.message, (message) => typeof message === 'string') &&
    isOptional(value.code, (code) => typeof code === 'string' || Number.isFinite(code));
  if (!fits) return drop('error page', value);
  return { ...value, message: typeof value.message === 'string' ? value.message : '' } as ErrorPagePayload;
}

/** The annotations of one image that carry a text label; the others have nothing to draw or count. */
export function checkedAnnotations(value: unknown): AnnotationRecord[] {
  if (!Array.isArray(value)) return [];
  const fitting = value.filter((entry) => isRecord(entry) && typeof entry.label === 'string');
  if (fitting.length < value.length) drop(`${value.length - fitting.length} annotation(s) without a label`, value);
  return fitting as AnnotationRecord[];
}

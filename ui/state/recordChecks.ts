import type { AnnotationRecord, ErrorPagePayload, GridLayout, GridPosition, PopupRecord, PositionMatchGrid } from '../link/protocol';
import { valueForLog } from '../link/logPayload';

/**
 * Checks for the records whose fields the protocol declares required, applied where they enter, so that
 * a view can trust its store's type. What does not fit is dropped with a log line naming it.
 */

type Fields = Record<string, unknown>;

/** A map of fields: not a list, and not binary data (MessagePack's bin arrives as a Uint8Array, whose every byte would be a field). */
export const isRecord = (value: unknown): value is Fields =>
  typeof value === 'object' && value !== null && !Array.isArray(value) && !ArrayBuffer.isView(value);

const isCount = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0;
const isOptional = (value: unknown, check: (present: unknown) => boolean): boolean =>
  value === undefined || value === null || check(value);

function drop(what: string, value: unknown): null {
  console.warn(`[ws] dropped ${what} that does not fit the protocol:`, valueForLog(value));
  return null;
}

/** More slots than this for one perspective cannot be meant; such a count is taken as 1. */
const MAX_SLICE_COUNT = 64;

const isInteger = (value: unknown): value is number => Number.isInteger(value);
const isSliceCount = (value: unknown): value is number => isCount(value) && value <= MAX_SLICE_COUNT;

/** One line for what a list lost, however much: the first item it names and how many there were. */
function logDropped(what: string, dropped: unknown[]): void {
  if (dropped.length === 0) return;
  const more = dropped.length > 1 ? ` and ${dropped.length - 1} more` : '';
  console.warn(`[grid] ${what}: ${valueForLog(dropped[0])}${more}`);
}

/** The rows that are lists, each with the entries that fit: a mistyped row or entry costs only itself. */
function fittingRows<T>(rows: unknown[], fits: (entry: unknown) => entry is T, what: string): T[][] {
  const lists = rows.filter((row): row is unknown[] => Array.isArray(row));
  logDropped(`${what} rows dropped`, rows.filter((row) => !Array.isArray(row)));
  logDropped(`${what} entries dropped`, lists.flat().filter((entry) => !fits(entry)));
  return lists.map((entries) => entries.filter(fits));
}

function sliceCounts(value: unknown): Record<string, number> {
  if (!isRecord(value)) return {};
  const entries = Object.entries(value);
  logDropped('slice counts taken as 1', entries.filter(([, count]) => !isSliceCount(count)).map(([id, count]) => ({ [id]: count })));
  return Object.fromEntries(entries.filter((entry): entry is [string, number] => isSliceCount(entry[1])));
}

/**
 * A layout is kept whenever its rows name a perspective: a missing slice count map gives every
 * perspective one slot, and a missing or unusable column count leaves the width to the rows. Rows,
 * ids and counts that do not fit cost only themselves; a layout that gives no perspective a slot
 * cannot be laid out and is dropped, so the automatic grid shows the pictures. None stays none.
 */
export function checkedGridLayout(value: unknown): GridLayout | null {
  if (value === undefined || value === null) return null;
  if (!isRecord(value) || !Array.isArray(value.rows)) return drop('grid layout', value);
  const rows = fittingRows(value.rows, isInteger, 'layout');
  const slice_counts = sliceCounts(value.slice_counts);
  if (!rows.some((ids) => ids.some((id) => slice_counts[String(id)] !== 0))) return drop('grid layout', value);
  const columns = isInteger(value.columns) && value.columns > 0 ? value.columns : null;
  if (columns === null && value.columns !== undefined && value.columns !== null) {
    console.warn(`[grid] layout columns ${valueForLog(value.columns)} unusable: as wide as the widest row`);
  }
  return { columns, rows, slice_counts };
}

const isPosition = (entry: unknown): entry is GridPosition =>
  isRecord(entry) && isInteger(entry.perspective) && isInteger(entry.index);

/** Rows of { perspective, index }; entries that name no slot are dropped; an empty or absent grid is none. */
export function checkedPositionGrid(value: unknown): PositionMatchGrid | null {
  if (value === undefined || value === null || (Array.isArray(value) && value.length === 0)) return null;
  if (!Array.isArray(value)) return drop('position grid', value);
  const rows = fittingRows(value, isPosition, 'position grid');
  return rows.some((entries) => entries.length > 0) ? rows : drop('position grid', value);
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

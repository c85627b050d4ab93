import type { AnnotationRecord, GridLayout, PositionMatchGrid } from '../link/protocol';
import type { PerspectiveEntry } from '../state/inferenceStore';
import { warnOnce } from './warnOnce';
import { valueForLog } from '../link/logPayload';

/** Stands where a slot has no image: drawn like a defect-free image. */
export const PLACEHOLDER_IMAGE = '/icons/quorin-logo.svg';
/** More slots than this for one perspective cannot be meant; such a count is taken as 1. */
export const MAX_SLICE_COUNT = 64;

export interface GridCell {
  key: string;
  image: string;
  hasDefect: boolean;
  annotations: AnnotationRecord[];
  isPlaceholder: boolean;
}

export interface GridRow {
  key: string;
  align: 'center';
  cells: GridCell[];
}

export interface GridModel {
  rows: GridRow[];
  columns: number;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function placeholder(key: string): GridCell {
  return { key, image: PLACEHOLDER_IMAGE, hasDefect: false, annotations: [], isPlaceholder: true };
}

function imageCell(key: string, perspective: PerspectiveEntry | undefined): GridCell {
  if (!perspective) return placeholder(key);
  const { image, hasDefect, annotations } = perspective;
  return { key, image, hasDefect, annotations, isPlaceholder: false };
}

/**
 * Keys of one row: a keyed list takes the whole grid down on a repeated key, and a backend may
 * well name one slot twice. A repeat keeps its place and gets its occurrence appended.
 */
function uniqueKeys(cells: GridCell[]): GridCell[] {
  const seen = new Map<string, number>();
  return cells.map((cell) => {
    const count = seen.get(cell.key) ?? 0;
    seen.set(cell.key, count + 1);
    return count === 0 ? cell : { ...cell, key: `${cell.key}#${count}` };
  });
}

const row = (key: string, cells: GridCell[]): GridRow => ({ key, align: 'center', cells: uniqueKeys(cells) });
const widest = (rows: GridRow[]): number => Math.max(1, ...rows.map((r) => r.cells.length));

/** The position entries that name a slot; anything else is dropped with a log line. */
function validPositions(entries: unknown[]): Array<{ perspective: number; index: number }> {
  return entries.filter((entry): entry is { perspective: number; index: number } => {
    const valid = isRecord(entry) && isNumber(entry.perspective) && isNumber(entry.index);
    if (!valid) warnOnce(`[grid] position entry dropped: ${valueForLog(entry)}`);
    return valid;
  });
}

/** Every cell named by the part's position grid, in the grid's order. */
export function buildPositionMatchGrid(grid: PositionMatchGrid, perspectives: PerspectiveEntry[]): GridModel {
  const bySlot = new Map<string, PerspectiveEntry>();
  for (const p of perspectives) {
    const slot = `${p.perspectiveId}:${p.index}`;
    if (!bySlot.has(slot)) bySlot.set(slot, p);
  }
  const rows = grid.map((entries, r) =>
    row(
      `pm${r}`,
      validPositions(entries).map(({ perspective, index }) => {
        const slot = `${perspective}:${index}`;
        return imageCell(`pm${slot}`, bySlot.get(slot));
      })
    )
  );
  return { rows, columns: widest(rows) };
}

/** Whether the position grid names any slot at all; one that names none lays nothing out. */
export function namesAnySlot(grid: PositionMatchGrid): boolean {
  return grid.some((entries) => Array.isArray(entries) && validPositions(entries).length > 0);
}

function sliceCount(layout: GridLayout, id: number): number {
  const counts = isRecord(layout.slice_counts) ? layout.slice_counts : {};
  if (!Object.hasOwn(counts, String(id))) return 1;
  const n = counts[String(id)];
  if (Number.isInteger(n) && n >= 0 && n <= MAX_SLICE_COUNT) return n;
  warnOnce(`[grid] slice count ${JSON.stringify(n)} of perspective ${id} taken as 1`);
  return 1;
}

/** Defective images first, each group by ascending index. */
function slotOrder(images: PerspectiveEntry[]): PerspectiveEntry[] {
  const byIndex = (a: PerspectiveEntry, b: PerspectiveEntry): number => a.index - b.index;
  const defective = images.filter((p) => p.hasDefect).sort(byIndex);
  const clean = images.filter((p) => !p.hasDefect).sort(byIndex);
  return [...defective, ...clean];
}

/**
 * The configured layout's columns; a layout without a usable count is laid out as wide as its
 * widest row, so its rows and slots still stand as configured.
 */
function layoutColumns(layout: GridLayout, rows: GridRow[]): number {
  if (isNumber(layout.columns) && layout.columns > 0) return layout.columns;
  warnOnce(`[grid] layout columns ${JSON.stringify(layout.columns)} unusable: as wide as the widest row`);
  return widest(rows);
}

/** The configured rows of perspective ids, each perspective in its slots. */
export function buildLayoutGrid(layout: GridLayout, perspectives: PerspectiveEntry[]): GridModel {
  const rows = layout.rows.map((ids, r) => {
    const valid = ids.filter((id) => {
      if (!isNumber(id)) warnOnce(`[grid] layout entry dropped: ${valueForLog(id)}`);
      return isNumber(id);
    });
    const cells = valid.flatMap((id) => {
      const order = slotOrder(perspectives.filter((p) => p.perspectiveId === id));
      return Array.from({ length: sliceCount(layout, id) }, (_, s) => imageCell(`gl${id}/${s}`, order[s]));
    });
    return row(`gl${r}:${valid.join(',')}`, cells);
  });
  return { rows, columns: layoutColumns(layout, rows) };
}

/** A near-square grid of all perspectives, first slots before second ones; 2 x 2 placeholders when there are none. */
export function buildAutomaticGrid(perspectives: PerspectiveEntry[]): GridModel {
  const total = perspectives.length || 4;
  const columns = Math.max(1, Math.ceil(Math.sqrt(total)));
  const rowCount = Math.ceil(total / columns);
  const order = [...perspectives].sort((a, b) => a.index - b.index || a.perspectiveId - b.perspectiveId);
  const rows = Array.from({ length: rowCount }, (_, l) =>
    row(
      `auto${l}`,
      Array.from({ length: columns }, (_, u) => imageCell(`auto${l}/${u}`, order[l * columns + u]))
    )
  );
  return { rows, columns };
}

/** The part's position grid decides; without one the configured layout; without that the automatic grid. */
export function buildGridModel(
  positionMatchGrid: PositionMatchGrid | null,
  gridLayout: GridLayout | null,
  perspectives: PerspectiveEntry[]
): GridModel {
  if (positionMatchGrid !== null && namesAnySlot(positionMatchGrid)) return buildPositionMatchGrid(positionMatchGrid, perspectives);
  if (gridLayout !== null) return buildLayoutGrid(gridLayout, perspectives);
  return buildAutomaticGrid(perspectives);
}

export function hasRealImages(perspectives: PerspectiveEntry[], model: GridModel): boolean {
  return perspectives.length > 0 && model.rows.some((r) => r.cells.some((cell) => !cell.isPlaceholder));
}

import type { AnnotationRecord, GridLayout, PositionMatchGrid } from '../link/protocol';
import type { PerspectiveEntry } from '../state/inferenceStore';

/** Stands where a slot has no image: drawn like a defect-free image. */
export const PLACEHOLDER_IMAGE = '/icons/quorin-logo.svg';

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
      entries.map(({ perspective, index }) => {
        const slot = `${perspective}:${index}`;
        return imageCell(`pm${slot}`, bySlot.get(slot));
      })
    )
  );
  return { rows, columns: widest(rows) };
}

/** Slots of one perspective: 1 unless the layout's map names it. */
function sliceCount(layout: GridLayout, id: number): number {
  return layout.slice_counts?.[String(id)] ?? 1;
}

/** Defective images first, each group by ascending index. */
function slotOrder(images: PerspectiveEntry[]): PerspectiveEntry[] {
  const byIndex = (a: PerspectiveEntry, b: PerspectiveEntry): number => a.index - b.index;
  const defective = images.filter((p) => p.hasDefect).sort(byIndex);
  const clean = images.filter((p) => !p.hasDefect).sort(byIndex);
  return [...defective, ...clean];
}

/**
 * The configured rows of perspective ids, each perspective in its slots. The configured column count
 * sets the cell width, but never so narrow that a row holds more cells than fit: those would stand
 * beyond the edges of the screen. Without a count the grid is as wide as its widest row.
 */
export function buildLayoutGrid(layout: GridLayout, perspectives: PerspectiveEntry[]): GridModel {
  const rows = layout.rows.map((ids, r) => {
    const cells = ids.flatMap((id) => {
      const order = slotOrder(perspectives.filter((p) => p.perspectiveId === id));
      return Array.from({ length: sliceCount(layout, id) }, (_, s) => imageCell(`gl${id}/${s}`, order[s]));
    });
    return row(`gl${r}:${ids.join(',')}`, cells);
  });
  return { rows, columns: Math.max(layout.columns ?? 1, widest(rows)) };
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
  if (positionMatchGrid !== null) return buildPositionMatchGrid(positionMatchGrid, perspectives);
  if (gridLayout !== null) return buildLayoutGrid(gridLayout, perspectives);
  return buildAutomaticGrid(perspectives);
}

export function hasRealImages(perspectives: PerspectiveEntry[], model: GridModel): boolean {
  return perspectives.length > 0 && model.rows.some((r) => r.cells.some((cell) => !cell.isPlaceholder));
}

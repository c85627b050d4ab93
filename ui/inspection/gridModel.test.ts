import { afterEach, describe, expect, it, vi } from 'vitest';
import type { GridLayout, PositionMatchGrid } from '../link/protocol';
import type { PerspectiveEntry } from '../state/inferenceStore';
import { buildGridModel, hasRealImages, PLACEHOLDER_IMAGE, type GridModel } from './gridModel';

function shot(perspectiveId: number, index: number, hasDefect = false): PerspectiveEntry {
  return { image: `img/${perspectiveId}/${index}`, perspectiveId, index, hasDefect, annotations: [], is_model_error: false };
}

/** The model as text: each cell "P/I" for an image, "_" for a placeholder. */
function layoutOf(model: GridModel): { columns: number; rows: string[][] } {
  return {
    columns: model.columns,
    rows: model.rows.map((r) =>
      r.cells.map((cell) => (cell.isPlaceholder ? '_' : cell.image.replace('img/', '')))
    )
  };
}

const layout = (rows: number[][], columns: unknown, slice_counts: Record<string, number> = {}): GridLayout =>
  ({ rows, columns, slice_counts }) as GridLayout;
const at = (perspective: number, index: number) => ({ perspective, index });

afterEach(() => vi.restoreAllMocks());

describe('buildGridModel', () => {
  const cases: Array<{
    name: string;
    position?: unknown;
    grid?: GridLayout;
    shots: PerspectiveEntry[];
    columns: number;
    rows: string[][];
  }> = [
    {
      name: 'position grid with rows of 3 and 1 entries',
      position: [[at(0, 0), at(1, 0), at(2, 0)], [at(3, 0)]],
      grid: layout([[0]], 1),
      shots: [shot(0, 0), shot(1, 0), shot(2, 0), shot(3, 0)],
      columns: 3,
      rows: [['0/0', '1/0', '2/0'], ['3/0']]
    },
    {
      name: 'position grid naming a slot without an image',
      position: [[at(0, 0), at(0, 1)]],
      shots: [shot(0, 0)],
      columns: 2,
      rows: [['0/0', '_']]
    },
    {
      name: 'position grid naming one slot twice, and a malformed entry',
      position: [[at(0, 0), at(0, 0), { perspective: 'x' }, null]],
      shots: [shot(0, 0)],
      columns: 2,
      rows: [['0/0', '0/0']]
    },
    {
      name: 'position grid naming no slot falls back to the layout',
      position: [[], [null]],
      grid: layout([[1, 0]], 2),
      shots: [shot(0, 0), shot(1, 0)],
      columns: 2,
      rows: [['1/0', '0/0']]
    },
    {
      name: 'layout: slice count 3 in a 2-column layout',
      grid: layout([[0, 1]], 2, { '1': 3 }),
      shots: [shot(0, 0), shot(1, 0), shot(1, 1), shot(1, 2)],
      columns: 2,
      rows: [['0/0', '1/0', '1/1', '1/2']]
    },
    {
      name: 'layout: defective images take the first slots, the rest are not shown',
      grid: layout([[0]], 2, { '0': 2 }),
      shots: [shot(0, 0), shot(0, 1), shot(0, 2), shot(0, 3, true)],
      columns: 2,
      rows: [['0/3', '0/0']]
    },
    {
      name: 'layout: fewer images than slots leaves placeholders; unknown ids show nothing',
      grid: layout([[0], [7]], 3, { '0': 3 }),
      shots: [shot(0, 1, true), shot(5, 0)],
      columns: 3,
      rows: [['0/1', '_', '_'], ['_']]
    },
    {
      name: 'layout: one id listed twice gets both slots',
      grid: layout([[0, 0]], 2),
      shots: [shot(0, 0)],
      columns: 2,
      rows: [['0/0', '0/0']]
    },
    ...[undefined, 0, -2, Number.NaN, '3'].map((columns) => ({
      name: `layout with columns ${String(columns)}: as wide as its widest row`,
      grid: layout([[0, 1, 2], [3]], columns),
      shots: [shot(0, 0), shot(1, 0), shot(2, 0), shot(3, 0)],
      columns: 3,
      rows: [['0/0', '1/0', '2/0'], ['3/0']]
    })),
    {
      name: 'layout: a negative, fractional or absurd slice count is taken as 1; 0 hides the perspective',
      grid: layout([[0, 1, 2, 3]], 4, { '0': -1, '1': 1.5, '2': 1e9, '3': 0 }),
      shots: [shot(0, 0), shot(1, 0), shot(2, 0), shot(3, 0)],
      columns: 4,
      rows: [['0/0', '1/0', '2/0']]
    },
    {
      name: 'automatic: 5 perspectives make 3 columns by 2 rows, first slots first',
      shots: [shot(0, 0), shot(0, 1), shot(1, 0), shot(1, 1), shot(2, 0)],
      columns: 3,
      rows: [['0/0', '1/0', '2/0'], ['0/1', '1/1', '_']]
    },
    { name: 'automatic: one image', shots: [shot(4, 0)], columns: 1, rows: [['4/0']] },
    {
      name: 'automatic: no perspectives make 2 x 2 placeholders',
      shots: [],
      columns: 2,
      rows: [['_', '_'], ['_', '_']]
    }
  ];

  it.each(cases)('$name', ({ position = null, grid = null, shots, columns, rows }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const model = buildGridModel(position as PositionMatchGrid | null, grid, shots);
    expect(layoutOf(model)).toEqual({ columns, rows });
    for (const r of model.rows) {
      expect(r.align).toBe('center');
      expect(new Set(r.cells.map((c) => c.key)).size).toBe(r.cells.length);
    }
    expect(new Set(model.rows.map((r) => r.key)).size).toBe(model.rows.length);
  });

  it('automatic: 1 to 10 images give the near-square shapes', () => {
    const shapes = Array.from({ length: 10 }, (_, n) => {
      const model = buildGridModel(null, null, Array.from({ length: n + 1 }, (_, p) => shot(p, 0)));
      return `${model.columns}x${model.rows.length}`;
    });
    expect(shapes).toEqual(['1x1', '2x1', '2x2', '2x2', '3x2', '3x2', '3x3', '3x3', '3x3', '4x3']);
  });

  it('a placeholder is the logo without defect or outlines, and a cell carries its image verdict', () => {
    const [[filled, empty]] = buildGridModel([[at(0, 0), at(9, 9)]], null, [
      { ...shot(0, 0, true), annotations: [{ label: 'DENT' }] }
    ]).rows.map((r) => r.cells);
    expect(filled).toMatchObject({ hasDefect: true, annotations: [{ label: 'DENT' }], isPlaceholder: false });
    expect(empty).toEqual({ key: expect.any(String), image: PLACEHOLDER_IMAGE, hasDefect: false, annotations: [], isPlaceholder: true });
  });

  it('keeps a slot key while the slot gets a new image, and logs a bad entry once', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const grid = layout([[0, 'bad' as unknown as number]], 2);
    const first = buildGridModel(null, grid, [shot(0, 0)]);
    const second = buildGridModel(null, grid, [{ ...shot(0, 0), image: 'img/0/0?new' }]);
    expect(second.rows[0].cells[0].key).toBe(first.rows[0].cells[0].key);
    expect(second.rows[0].key).toBe(first.rows[0].key);
    expect(warn.mock.calls.filter(([line]) => String(line).includes('"bad"'))).toHaveLength(1);
  });
});

describe('hasRealImages', () => {
  it.each([
    { name: 'images in the grid', position: null, shots: [shot(0, 0)], expected: true },
    { name: 'no perspectives', position: null, shots: [], expected: false },
    { name: 'a position grid that shows none of the images', position: [[at(5, 5)]], shots: [shot(0, 0)], expected: false }
  ])('$name: $expected', ({ position, shots, expected }) => {
    expect(hasRealImages(shots, buildGridModel(position, null, shots))).toBe(expected);
  });
});

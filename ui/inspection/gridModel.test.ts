import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PositionMatchGrid } from '../link/protocol';
import type { PerspectiveEntry } from '../state/inferenceStore';
import { checkedGridLayout, checkedPositionGrid } from '../state/recordChecks';
import { buildGridModel, hasRealImages, PLACEHOLDER_IMAGE, type GridModel } from './gridModel';

function shot(perspectiveId: number, index: number, hasDefect = false): PerspectiveEntry {
  return { image: `img/${perspectiveId}/${index}`, perspectiveId, index, hasDefect, annotations: [], is_model_error: false };
}

/** The model as text: each cell "P/I" for an image, "_" for a placeholder. */
function layoutOf(model: GridModel): { columns: number; rows: string[][] } {
  return {
    columns: model.columns,
    rows: model.rows.map((r) => r.cells.map((cell) => (cell.isPlaceholder ? '_' : cell.image.replace('img/', ''))))
  };
}

/** What the page lays out from the payloads as they arrive: through the checks, then the builders. */
const modelFrom = (position: unknown, layout: unknown, shots: PerspectiveEntry[]): GridModel =>
  buildGridModel(checkedPositionGrid(position), checkedGridLayout(layout), shots);

const at = (perspective: number, index: number) => ({ perspective, index });
const four = [shot(0, 0), shot(1, 0), shot(2, 0), shot(3, 0)];

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

function expectUniqueKeys(model: GridModel): void {
  for (const r of model.rows) {
    expect(r.align).toBe('center');
    expect(new Set(r.cells.map((c) => c.key)).size).toBe(r.cells.length);
  }
  expect(new Set(model.rows.map((r) => r.key)).size).toBe(model.rows.length);
}

describe('configured layouts, checked on arrival and built', () => {
  const automaticOfFour = { columns: 2, rows: [['0/0', '1/0'], ['2/0', '3/0']] };
  // dropped: the line that says a whole layout was dropped; repaired: a line about one entry of a kept layout.
  const cases: Array<{ name: string; layout: unknown; shots?: PerspectiveEntry[]; columns: number; rows: string[][]; log?: 'dropped' | 'repaired' }> = [
    {
      name: 'one row of three cameras without slice counts: one slot each, the fourth camera not shown',
      layout: { columns: 3, rows: [[0, 1, 2]] },
      columns: 3,
      rows: [['0/0', '1/0', '2/0']]
    },
    { name: 'slice counts as null', layout: { columns: 2, rows: [[2, 0]], slice_counts: null }, columns: 2, rows: [['2/0', '0/0']] },
    {
      name: 'slice count 2: defective images take the first slots, the rest are not shown',
      layout: { columns: 2, rows: [[0]], slice_counts: { '0': 2 } },
      shots: [shot(0, 0), shot(0, 1), shot(0, 2), shot(0, 3, true)],
      columns: 2,
      rows: [['0/3', '0/0']]
    },
    {
      name: 'fewer images than slots leaves placeholders; an id without images is a placeholder',
      layout: { columns: 3, rows: [[0], [7]], slice_counts: { '0': 3 } },
      shots: [shot(0, 1, true), shot(5, 0)],
      columns: 3,
      rows: [['0/1', '_', '_'], ['_']]
    },
    ...[undefined, null, 0, -2, 2.5, '3', Number.NaN].map((columns) => ({
      name: `columns ${String(columns)}: as wide as the widest row`,
      layout: { columns, rows: [[0, 1, 2], [3]] },
      columns: 3,
      rows: [['0/0', '1/0', '2/0'], ['3/0']],
      log: columns === undefined || columns === null ? undefined : ('repaired' as const)
    })),
    {
      name: 'more cells than columns: the grid widens so that every cell stays on screen',
      layout: { columns: 2, rows: [[0, 1]], slice_counts: { '1': 3 } },
      shots: [shot(0, 0), shot(1, 0), shot(1, 1), shot(1, 2)],
      columns: 4,
      rows: [['0/0', '1/0', '1/1', '1/2']]
    },
    { name: 'fewer cells than columns keep the configured width', layout: { columns: 4, rows: [[1]] }, columns: 4, rows: [['1/0']] },
    { name: 'one id listed twice gets both slots', layout: { columns: 2, rows: [[0, 0]] }, columns: 2, rows: [['0/0', '0/0']] },
    {
      name: 'ids and rows that are no perspective numbers cost only themselves',
      layout: { columns: 2, rows: [[0, 'a', 1.5], 'x', [3]] },
      columns: 2,
      rows: [['0/0'], ['3/0']],
      log: 'repaired'
    },
    {
      name: 'a negative, fractional or absurd slice count is taken as 1; 0 hides the perspective',
      layout: { columns: 4, rows: [[0, 1, 2, 3]], slice_counts: { '0': -1, '1': 1.5, '2': 1e9, '3': 0 } },
      columns: 4,
      rows: [['0/0', '1/0', '2/0']],
      log: 'repaired'
    },
    ...[
      ['a list', [[0, 1]]],
      ['rows missing', { columns: 2, slice_counts: {} }],
      ['rows as text', { columns: 2, rows: 'x' }],
      ['no rows', { columns: 2, rows: [] }],
      ['rows naming no perspective', { columns: 2, rows: [['a'], []] }],
      ['every perspective with 0 slots', { columns: 2, rows: [[0, 1]], slice_counts: { '0': 0, '1': 0 } }],
      ['an empty record', {}]
    ].map(([what, layout]) => ({
      name: `${String(what)}: cannot be laid out, the automatic grid shows every picture`,
      layout,
      ...automaticOfFour,
      log: 'dropped' as const
    }))
  ];

  it.each(cases)('$name', ({ layout, shots = four, columns, rows, log }) => {
    const model = modelFrom(null, layout, shots);
    expect(layoutOf(model)).toEqual({ columns, rows });
    expectUniqueKeys(model);
    const lines = warn.mock.calls.map(([line]) => String(line));
    expect(lines.some((line) => line.startsWith('[ws] dropped grid layout'))).toBe(log === 'dropped');
    if (log !== 'dropped') expect(lines.some((line) => line.startsWith('[grid] '))).toBe(log === 'repaired');
  });

  it('keeps a slot key while the slot gets a new image', () => {
    const layout = { columns: 2, rows: [[0, 1]] };
    const first = modelFrom(null, layout, [shot(0, 0)]);
    const second = modelFrom(null, layout, [{ ...shot(0, 0), image: 'img/0/0?new' }]);
    expect(second.rows[0].cells[0].key).toBe(first.rows[0].cells[0].key);
    expect(second.rows[0].key).toBe(first.rows[0].key);
  });
});

describe('position grid and automatic grid', () => {
  const cases: Array<{ name: string; position?: unknown; layout?: unknown; shots: PerspectiveEntry[]; columns: number; rows: string[][] }> = [
    {
      name: 'position grid with rows of 3 and 1 entries, over a layout',
      position: [[at(0, 0), at(1, 0), at(2, 0)], [at(3, 0)]],
      layout: { columns: 1, rows: [[0]] },
      shots: four,
      columns: 3,
      rows: [['0/0', '1/0', '2/0'], ['3/0']]
    },
    { name: 'position grid naming a slot without an image', position: [[at(0, 0), at(0, 1)]], shots: [shot(0, 0)], columns: 2, rows: [['0/0', '_']] },
    {
      name: 'position grid naming one slot twice, and malformed entries',
      position: [[at(0, 0), at(0, 0), { perspective: 'x' }, null, 3]],
      shots: [shot(0, 0)],
      columns: 2,
      rows: [['0/0', '0/0']]
    },
    {
      name: 'position grid naming no slot falls back to the layout',
      position: [[], [null]],
      layout: { columns: 2, rows: [[1, 0]] },
      shots: [shot(0, 0), shot(1, 0)],
      columns: 2,
      rows: [['1/0', '0/0']]
    },
    {
      name: 'automatic: 5 perspectives make 3 columns by 2 rows, first slots first',
      shots: [shot(0, 0), shot(0, 1), shot(1, 0), shot(1, 1), shot(2, 0)],
      columns: 3,
      rows: [['0/0', '1/0', '2/0'], ['0/1', '1/1', '_']]
    },
    { name: 'automatic: one image', shots: [shot(4, 0)], columns: 1, rows: [['4/0']] },
    { name: 'automatic: no perspectives make 2 x 2 placeholders', shots: [], columns: 2, rows: [['_', '_'], ['_', '_']] }
  ];

  it.each(cases)('$name', ({ position = null, layout = null, shots, columns, rows }) => {
    const model = modelFrom(position, layout, shots);
    expect(layoutOf(model)).toEqual({ columns, rows });
    expectUniqueKeys(model);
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
});

describe('hasRealImages', () => {
  it.each([
    { name: 'images in the grid', position: null, shots: [shot(0, 0)], expected: true },
    { name: 'no perspectives', position: null, shots: [], expected: false },
    { name: 'a position grid that shows none of the images', position: [[at(5, 5)]], shots: [shot(0, 0)], expected: false }
  ])('$name: $expected', ({ position, shots, expected }) => {
    expect(hasRealImages(shots, buildGridModel(position as PositionMatchGrid | null, null, shots))).toBe(expected);
  });
});

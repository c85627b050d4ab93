import type { AnnotationRecord, GridLayout, GridPosition, ImageRecord, Point } from '../../ui/link/protocol.ts';
import { defectKindNames, defectKinds, defectShape, polygonArea, type DefectSpec } from './defects.ts';
import type { ImageSize, PictureSpec } from './picture.ts';
import type { Random } from './random.ts';
import { DESIGN_HEIGHT, DESIGN_WIDTH, viewFor, views } from './views.ts';

const MODEL = { inspection_type: 'surface_inspection', model_name: 'quorin-surface', model_version: '3.2.0' } as const;

/** One camera slot of a part: perspective (camera) and index (the slot within it). */
export interface Slot {
  perspective: number;
  index: number;
}

/** What a test chooses for one image of a part; the rest is filled in as the station would. */
export interface ChosenImage {
  perspective: number;
  index?: number;
  /** Detections; an outline (`coordinates`) of a defect is drawn into the picture. None: one "OK". */
  annotations?: Array<Partial<AnnotationRecord> & { label: string }>;
  is_model_error?: boolean;
  serial_number?: string;
}

export interface PartImage extends Slot {
  picture: PictureSpec;
  /** The record's chosen content, for a chosen part. */
  chosen?: { annotations: AnnotationRecord[]; is_model_error: boolean; serial_number?: string };
}

export interface Part {
  serialNumber: string;
  productType: string | null;
  images: PartImage[];
}

/** The camera slots of a station: `slotCount` slots spread over the cameras, index by index. */
export function slotsFor(cameras: number, slotCount: number): Slot[] {
  return Array.from({ length: slotCount }, (_, k) => ({ perspective: k % cameras, index: Math.floor(k / cameras) }));
}

function slicesOf(slots: readonly Slot[], perspective: number): number {
  return slots.filter((slot) => slot.perspective === perspective).length;
}

function rowsOf(cameras: number): number[][] {
  const columns = Math.ceil(Math.sqrt(cameras));
  const rows: number[][] = [];
  for (let p = 0; p < cameras; p += columns) rows.push(Array.from({ length: Math.min(columns, cameras - p) }, (_, i) => p + i));
  return rows;
}

/** The grid layout of the configuration: cameras in a square-ish grid, each with its slot count. */
export function gridLayoutFor(cameras: number, slots: readonly Slot[]): GridLayout {
  const rows = rowsOf(cameras);
  const slice_counts: Record<string, number> = {};
  for (let p = 0; p < cameras; p++) slice_counts[String(p)] = Math.max(1, slicesOf(slots, p));
  const columns = Math.max(...rows.map((row) => row.reduce((sum, p) => sum + slice_counts[String(p)], 0)));
  return { columns, rows, slice_counts };
}

/** The position-match grid of "cycle_complete": the layout's rows with every slot named. */
export function positionGridFor(cameras: number, slots: readonly Slot[]): GridPosition[][] {
  return rowsOf(cameras).map((row) =>
    row.flatMap((perspective) =>
      slots.filter((slot) => slot.perspective === perspective).map((slot) => ({ perspective, index: slot.index }))
    )
  );
}

/** The look of a slot's picture; `defective` says whether the slot shows defects. */
export type LookChooser = (slot: Slot, view: number, defective: boolean) => PictureSpec;

/** One or two defects at distinct sites of the view, drawn the way each kind looks. */
export function siteDefectLook(rng: Random, variant: number): LookChooser {
  return (_slot, view, defective) => {
    const defects: DefectSpec[] = [];
    if (defective) {
      const sites = views[view].sites.length;
      const first = rng.int(0, sites - 1);
      defects.push({ kind: rng.pick(defectKindNames), site: first });
      if (rng.chance(0.35)) defects.push({ kind: rng.pick(defectKindNames), site: (first + rng.int(1, sites - 1)) % sites });
    }
    return { view, variant, defects };
  };
}

/** A new part: a defective part has defects on one slot for sure and on each other slot with some chance. */
export function makePart(options: {
  rng: Random;
  serialNumber: string;
  productType: string | null;
  slots: readonly Slot[];
  defectRate: number;
  look: LookChooser;
}): Part {
  const { rng, slots } = options;
  const defective = rng.chance(options.defectRate);
  const certain = rng.int(0, slots.length - 1);
  const images = slots.map((slot, k): PartImage => {
    const view = viewFor(slot.perspective, slot.index);
    return { ...slot, picture: options.look(slot, view, defective && (k === certain || rng.chance(0.3))) };
  });
  return { serialNumber: options.serialNumber, productType: options.productType, images };
}

function isPoint(value: unknown): value is Point {
  const p = value as Point;
  return typeof p === 'object' && p !== null && Number.isFinite(p.x) && Number.isFinite(p.y);
}

const isSlotNumber = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 9999;

/** A part with the chosen images; throws a plain error for content a station could not report. */
export function chosenPart(options: { serialNumber: string; productType: string | null; variant: number; images: readonly ChosenImage[] }): Part {
  if (!Array.isArray(options.images) || options.images.length === 0) throw new Error('a chosen part needs at least one perspective');
  const images = options.images.map((image, k): PartImage => {
    const where = `perspective ${k + 1}`;
    if (!isSlotNumber(image?.perspective)) throw new Error(`${where}: perspective must be a whole number from 0`);
    const index = image.index ?? 0;
    if (!isSlotNumber(index)) throw new Error(`${where}: index must be a whole number from 0`);
    const given = image.annotations ?? [{ label: 'OK' }];
    if (!Array.isArray(given)) throw new Error(`${where}: annotations must be a list`);
    const annotations = given.map((annotation): AnnotationRecord => {
      if (typeof annotation?.label !== 'string') throw new Error(`${where}: every annotation needs a label`);
      const coordinates = annotation.coordinates ?? null;
      if (coordinates !== null && !(Array.isArray(coordinates) && coordinates.every(isPoint))) throw new Error(`${where}: coordinates must be a list of {x, y}`);
      return {
        label_alias: (defectKinds as Record<string, string>)[annotation.label] ?? null,
        type: coordinates ? 'polygon' : null,
        probability: 0.9,
        ...MODEL,
        meta: { area: coordinates ? Math.round(polygonArea(coordinates)) : 0 },
        ...annotation,
        coordinates
      };
    });
    const marks = annotations.filter((a) => a.label !== 'OK' && (a.coordinates?.length ?? 0) >= 3).map((a) => ({ label: a.label, points: a.coordinates! }));
    return {
      perspective: image.perspective,
      index,
      picture: { view: viewFor(image.perspective, index), variant: options.variant, defects: [], marks },
      chosen: { annotations, is_model_error: image.is_model_error === true, serial_number: image.serial_number }
    };
  });
  return { serialNumber: options.serialNumber, productType: options.productType, images };
}

function scaled(points: readonly Point[], size: ImageSize): Point[] {
  const sx = size.width / DESIGN_WIDTH;
  const sy = size.height / DESIGN_HEIGHT;
  return points.map((p) => ({ x: Math.round(p.x * sx), y: Math.round(p.y * sy) }));
}

function annotationsOf(image: PartImage, size: ImageSize, rng: Random): AnnotationRecord[] {
  const marks = image.picture.marks ?? [];
  if (marks.length > 0) {
    return marks.map((mark) => ({
      label: mark.label,
      label_alias: (defectKinds as Record<string, string>)[mark.label] ?? null,
      type: 'polygon',
      probability: round3(rng.between(0.62, 0.99)),
      coordinates: [...mark.points],
      ...MODEL,
      meta: { area: Math.round(polygonArea(mark.points)) }
    }));
  }
  if (image.picture.defects.length === 0) {
    return [{ label: 'OK', type: null, probability: round3(rng.between(0.9, 0.995)), coordinates: null, ...MODEL, meta: { area: 0 } }];
  }
  return image.picture.defects.map((defect) => {
    const coordinates = scaled(defectShape(image.picture.view, defect).outline, size);
    return {
      label: defect.kind,
      label_alias: defectKinds[defect.kind],
      type: 'polygon',
      probability: round3(rng.between(0.62, 0.99)),
      coordinates,
      ...MODEL,
      meta: { area: Math.round(polygonArea(coordinates)) }
    };
  });
}

const round3 = (value: number): number => Math.round(value * 1000) / 1000;

/** The "image_datas" records of some of a part's images, as the station reports them. */
export function imageRecords(part: Part, images: readonly PartImage[], size: ImageSize, rng: Random): ImageRecord[] {
  return images.map((image) => ({
    perspective: image.perspective,
    index: image.index,
    annotations: image.chosen?.annotations ?? annotationsOf(image, size, rng),
    is_model_error: image.chosen?.is_model_error ?? false,
    serial_number: image.chosen?.serial_number ?? part.serialNumber,
    product_type: part.productType,
    creation_time: Date.now() / 1000,
    production_line: 'Linie 1',
    recording_time: round3(rng.between(0.08, 0.2)),
    model_time: round3(rng.between(0.03, 0.09)),
    defects_time: round3(rng.between(0.005, 0.02)),
    polygons_time: round3(rng.between(0.005, 0.02)),
    ui_update_time: round3(rng.between(0.01, 0.03)),
    record_to_save_time: null
  }));
}

/** The "pie_chart_part" counts of a part: "OK" for a good part, else each defect label found. */
export function partCounts(part: Part): Record<string, number> {
  const counts: Record<string, number> = {};
  const labels = (image: PartImage): string[] =>
    image.chosen?.annotations.map((a) => a.label).filter((label) => label !== 'OK') ?? [...image.picture.defects.map((d) => d.kind), ...(image.picture.marks ?? []).map((m) => m.label)];
  for (const image of part.images) for (const label of labels(image)) counts[label] = (counts[label] ?? 0) + 1;
  return Object.keys(counts).length === 0 ? { OK: 1 } : counts;
}

import { get, writable } from 'svelte/store';
import type { AnnotationRecord, ImageRecord } from '../link/protocol';
import { WebSocketFactory } from '../link/WebSocketFactory';
import { imageBaseUrl } from './configStore';
import { checkedAnnotations } from './recordChecks';
import { StoreService } from './StoreService';
import { valueForLog } from '../link/logPayload';

export interface PerspectiveEntry {
  image: string;
  perspectiveId: number;
  index: number;
  hasDefect: boolean;
  annotations: AnnotationRecord[];
  /** The record's flag as received. */
  is_model_error: ImageRecord['is_model_error'] | undefined;
}

export interface DefectEntry {
  /** The class as the model reports it; its colour is the one of the class's outlines. */
  label: string;
  /** What the operator reads: the first alias given, else the label. */
  name: string;
  count: number;
}

export interface Inference {
  perspectives: PerspectiveEntry[];
  defects: DefectEntry[];
}

export const currentInference = writable<Inference | null>(null);
export const perspectives = writable<PerspectiveEntry[]>([]);
export const defects = writable<DefectEntry[]>([]);
/** Empty when the part has no serial number or its images disagree on it. */
export const serialNumber = writable('');
export const cycleComplete = writable(false);

type Received = Partial<ImageRecord> | null | undefined;

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function indexOf(record: Received): number {
  return isNumber(record?.index) ? record.index : 0;
}

function annotationsOf(record: Received): AnnotationRecord[] {
  return checkedAnnotations(record?.annotations);
}

function isDefective(annotations: AnnotationRecord[], isModelError: unknown): boolean {
  return isModelError === true || annotations.some((a) => a.label !== 'OK');
}

/** Address of the record's picture on the image server; the time stamp forces a fresh load per batch. */
export function frameUrl(record: Received): string {
  return `${get(imageBaseUrl)}/frame/${record?.perspective}/${indexOf(record)}?ts=${Date.now()}`;
}

function aliasOf(annotation: AnnotationRecord): string {
  return typeof annotation.label_alias === 'string' ? annotation.label_alias : '';
}

export function aggregateDefects(annotations: AnnotationRecord[]): DefectEntry[] {
  const byLabel = new Map<string, DefectEntry>();
  for (const annotation of annotations) {
    const label = annotation.label;
    if (typeof label !== 'string' || label === '' || label === 'OK') continue;
    const entry = byLabel.get(label);
    if (entry) entry.count += 1;
    else byLabel.set(label, { label, name: aliasOf(annotation) || label, count: 1 });
  }
  return [...byLabel.values()];
}

function defectsOver(entries: PerspectiveEntry[]): DefectEntry[] {
  return aggregateDefects(entries.flatMap((e) => e.annotations));
}

/** One entry per record that names its perspective, in payload order. */
export function buildInference(records: Received[]): Inference {
  const entries: PerspectiveEntry[] = [];
  for (const record of records) {
    if (!isNumber(record?.perspective)) continue;
    const annotations = annotationsOf(record);
    entries.push({
      image: frameUrl(record),
      perspectiveId: record.perspective,
      index: indexOf(record),
      hasDefect: isDefective(annotations, record.is_model_error),
      annotations,
      is_model_error: record.is_model_error
    });
  }
  return { perspectives: entries, defects: defectsOver(entries) };
}

/** New entries replace current ones with the same perspective and index; the result is sorted. */
export function mergeInference(current: Inference, next: Inference): Inference {
  const byKey = new Map<string, PerspectiveEntry>();
  for (const entry of [...current.perspectives, ...next.perspectives]) {
    byKey.set(`${entry.perspectiveId}:${entry.index}`, entry);
  }
  const merged = [...byKey.values()]
    .sort((a, b) => a.perspectiveId - b.perspectiveId || a.index - b.index)
    .map((e) => ({ ...e, hasDefect: isDefective(e.annotations, e.is_model_error) }));
  return { perspectives: merged, defects: defectsOver(merged) };
}

/** Turns the "new_cycle" / "image_datas" / "cycle_complete" stream into the current part's results. */
export class InferenceStore extends StoreService {
  private collectedSerialNumbers = new Set<string>();

  protected onInit(): void {
    const ws = WebSocketFactory.getInstance();
    this.subscriptions.push(
      ws.on('image_datas', (_type, payload) => this.onImageDatas(payload)),
      ws.on('new_cycle', () => this.startPart()),
      ws.on('cycle_complete', () => cycleComplete.set(true))
    );
  }

  protected onCleanup(): void {
    super.onCleanup();
    this.startPart();
  }

  private onImageDatas(payload: unknown): void {
    if (!Array.isArray(payload)) {
      console.warn('[image_datas] dropped: payload is not a list:', valueForLog(payload));
      return;
    }
    const records = payload as Received[];

    this.collectSerialNumbers(records);
    const next = buildInference(records);
    const current = get(currentInference);
    if (current === null) {
      if (next.defects.length > 0) defects.set(next.defects);
      if (next.perspectives.length > 0) perspectives.set(next.perspectives);
      currentInference.set(next);
      return;
    }
    const merged = mergeInference(current, next);
    if (merged.defects.length > 0 || get(defects).length > 0) defects.set(merged.defects);
    if (merged.perspectives.length > 0) perspectives.set(merged.perspectives);
    currentInference.set(merged);
  }

  private collectSerialNumbers(records: Received[]): void {
    for (const record of records) {
      const sn = record?.serial_number;
      if (typeof sn === 'string' && sn !== '') this.collectedSerialNumbers.add(sn);
    }
    const [only] = this.collectedSerialNumbers;
    serialNumber.set(this.collectedSerialNumbers.size === 1 ? only : '');
  }

  /** Empties the results; the next batch begins a new part. */
  private startPart(): void {
    this.collectedSerialNumbers.clear();
    serialNumber.set('');
    cycleComplete.set(false);
    currentInference.set(null);
    perspectives.set([]);
    defects.set([]);
  }
}

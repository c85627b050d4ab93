import type { Page } from '@playwright/test';
import sharp from 'sharp';
import type { AnnotationRecord, ImageRecord } from '../../ui/link/protocol.ts';
import type { Simulator } from '../../sim/src/index.ts';

/** One camera image of a part as the station reports it; without annotations it is defect-free. */
export function imageRecord(perspective: number, index: number, annotations: AnnotationRecord[] = []): ImageRecord {
  return {
    perspective,
    index,
    annotations: annotations.length > 0 ? annotations : [{ label: 'OK', type: null, coordinates: null }],
    is_model_error: false,
    serial_number: 'SN-4711'
  };
}

/**
 * Starts a part of the given images: the simulator first publishes a defect-free part of its own, so
 * that its image server has pictures for every camera slot, then the chosen results replace it.
 */
export function startPart(sim: Simulator, records: ImageRecord[]): void {
  sim.sendPart({ defectRate: 0 });
  sim.push('new_cycle', null);
  sim.push('image_datas', records);
}

/** The colour of the screen pixels in a small box, row by row, as [r, g, b]. */
export async function pixels(page: Page, box: { x: number; y: number; width: number; height: number }): Promise<number[][]> {
  const png = await page.screenshot({ clip: box });
  const { data, info } = await sharp(png).removeAlpha().raw().toBuffer({ resolveWithObject: true });
  const out: number[][] = [];
  for (let i = 0; i < info.width * info.height; i++) out.push([data[3 * i], data[3 * i + 1], data[3 * i + 2]]);
  return out;
}

export const distance = (a: number[], b: number[]): number => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

/** About twenty classes as a station names them, some of them long, for a statistics legend. */
export const MANY_CLASSES = [
  'Kratzer',
  'Delle',
  'Lunker',
  'Grat',
  'Riss',
  'Verschmutzung durch Kühlschmierstoff',
  'Farbabweichung',
  'Fehlende Bohrung',
  'Oberflächenporosität im Dichtbereich',
  'Verzug',
  'Einschluss',
  'Kantenausbruch',
  'Schweißspritzer',
  'Beschädigte Gewindeflanke',
  'Maßabweichung',
  'Fremdkörper',
  'Blasen',
  'Zunder',
  'Zieselierung'
];

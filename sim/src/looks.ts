import { generatedMarks } from './marks.ts';
import { siteDefectLook, type LookChooser, type Slot } from './parts.ts';
import type { PictureSpec } from './picture.ts';
import { hashText, Random } from './random.ts';
import type { SimulatorSettings } from './settings.ts';

/** Defects as the settings ask: `annotations` outlines of `outlinePoints` points, or one or two at a view's sites. */
export function defectLook(settings: SimulatorSettings, rng: Random, variant: number): LookChooser {
  if (settings.annotations === 0) return siteDefectLook(rng, variant);
  return (_slot, view, defective) => ({
    view,
    variant,
    defects: [],
    marks: defective ? generatedMarks(settings.annotations, settings.outlinePoints, settings.imageSize, rng) : []
  });
}

/**
 * A fixed set of looks per camera slot and product variant: look 0 without defects, the others with.
 * The looks are encoded once, so that parts at line rate cost no encoding at all.
 */
export class LookBook {
  private readonly looks = new Map<string, PictureSpec[]>();

  constructor(
    private readonly settings: SimulatorSettings,
    private readonly count: number
  ) {}

  /** The looks of a slot; the same slot and variant always give the same looks. */
  of(slot: Slot, view: number, variant: number): PictureSpec[] {
    const key = `${variant}:${slot.perspective}:${slot.index}`;
    let looks = this.looks.get(key);
    if (!looks) {
      looks = Array.from({ length: this.count }, (_, look) => defectLook(this.settings, new Random(hashText(`${key}:${look}`)), variant)(slot, view, look > 0));
      this.looks.set(key, looks);
    }
    return looks;
  }

  chooser(rng: Random, variant: number): LookChooser {
    return (slot, view, defective) => {
      const looks = this.of(slot, view, variant);
      return defective ? looks[rng.int(1, looks.length - 1)] : looks[0];
    };
  }
}

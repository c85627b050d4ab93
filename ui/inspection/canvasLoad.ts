import type { AnnotationRecord } from '../link/protocol';
import type { Picture, PictureLoad } from './pictures';

/**
 * What a canvas displays: a picture with the outlines that belong to it, or, when the latest
 * picture is missing, the placeholder (if it could be loaded) under the missing mark.
 */
export interface Shown {
  picture: Picture | null;
  annotations: AnnotationRecord[];
  missing: boolean;
}

/**
 * What one canvas displays. Only the load of the latest URL may be shown; until it has loaded the
 * previous picture stays with its own outlines (new outlines over an old picture would be a wrong
 * verdict). When the latest picture fails, or is still out while pictures asked for after it have
 * arrived, the cell shows the placeholder with the missing mark rather than an empty frame or an
 * old picture; should the picture come after all, it replaces the mark.
 */
export class CanvasLoad {
  private latestUrl = '';
  private pendingAnnotations: AnnotationRecord[] = [];
  private shown: Shown | null = null;
  private generation = 0;

  constructor(
    private readonly load: (url: string) => PictureLoad,
    private readonly placeholder: () => PictureLoad,
    private readonly onShow: (shown: Shown | null) => void
  ) {}

  set(url: string, annotations: AnnotationRecord[]): void {
    if (url === '') {
      this.generation += 1;
      this.latestUrl = '';
      this.show(null);
      return;
    }
    this.pendingAnnotations = annotations;
    if (url === this.latestUrl) {
      const shown = this.shown;
      if (shown?.picture?.url === url && !shown.missing && shown.annotations !== annotations) this.show({ ...shown, annotations });
      return;
    }
    this.latestUrl = url;
    const generation = ++this.generation;
    const current = (): boolean => generation === this.generation;
    const { picture, overtaken } = this.load(url);
    let arrived = false;
    picture.then(
      (loaded) => {
        arrived = true;
        if (current()) this.show({ picture: loaded, annotations: this.pendingAnnotations, missing: false });
      },
      () => {
        if (current()) this.showMissing(current);
      }
    );
    overtaken.then((overtakenNow) => {
      if (overtakenNow && current() && !arrived) this.showMissing(current);
    });
  }

  /** Ignores every load still under way. */
  dispose(): void {
    this.generation += 1;
  }

  private showMissing(current: () => boolean): void {
    if (this.shown?.missing) return;
    const mark = (picture: Picture | null): void => {
      if (current() && !(this.shown?.missing === false && this.shown.picture?.url === this.latestUrl)) {
        this.show({ picture, annotations: [], missing: true });
      }
    };
    this.placeholder().picture.then(mark, () => mark(null));
  }

  private show(shown: Shown | null): void {
    this.shown = shown;
    this.onShow(shown);
  }
}

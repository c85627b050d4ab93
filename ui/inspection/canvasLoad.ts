import type { AnnotationRecord } from '../link/protocol';
import type { Picture } from './pictures';

/** The displayed picture with the outlines that belong to it. */
export interface Shown {
  picture: Picture;
  annotations: AnnotationRecord[];
}

/**
 * What one canvas displays. Only the load of the latest URL may be shown; until it has loaded the
 * previous picture stays with its own outlines (new outlines over an old picture would be a wrong
 * verdict); a failed load changes nothing.
 */
export class CanvasLoad {
  private latestUrl = '';
  private pendingAnnotations: AnnotationRecord[] = [];
  private shown: Shown | null = null;
  private generation = 0;

  constructor(
    private readonly load: (url: string) => Promise<Picture>,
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
      if (shown?.picture.url === url && shown.annotations !== annotations) this.show({ picture: shown.picture, annotations });
      return;
    }
    this.latestUrl = url;
    const generation = ++this.generation;
    this.load(url).then(
      (picture) => {
        if (generation === this.generation) this.show({ picture, annotations: this.pendingAnnotations });
      },
      () => undefined
    );
  }

  /** Ignores every load still under way. */
  dispose(): void {
    this.generation += 1;
  }

  private show(shown: Shown | null): void {
    this.shown = shown;
    this.onShow(shown);
  }
}

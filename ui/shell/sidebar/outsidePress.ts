/**
 * Calls `onOutside` on every press that does not start inside `panel`, in the capture phase, before
 * the pressed element's own handlers. A press on `dimmer` also swallows the click that ends it: the
 * dimmer is gone by then, and on a touch screen that click would land on whatever lay beneath it.
 * Returns the remover.
 */
export function onPressOutside(panel: HTMLElement, dimmer: () => HTMLElement | undefined, onOutside: () => void): () => void {
  let stopSwallowing: (() => void) | null = null;

  const swallowNextClick = () => {
    const swallow = (event: Event) => {
      event.stopPropagation();
      event.preventDefault();
      stopSwallowing?.();
    };
    // A press that never became a click must not take the next one with it.
    const stop = () => {
      window.removeEventListener('click', swallow, true);
      window.removeEventListener('pointerdown', stop, true);
      window.removeEventListener('keydown', stop, true);
      stopSwallowing = null;
    };
    window.addEventListener('click', swallow, true);
    window.addEventListener('pointerdown', stop, true);
    window.addEventListener('keydown', stop, true);
    stopSwallowing = stop;
  };

  const onPress = (event: PointerEvent) => {
    const target = event.target instanceof Node ? event.target : null;
    if (target !== null && panel.contains(target)) return;
    if (target !== null && target === dimmer()) swallowNextClick();
    onOutside();
  };

  document.addEventListener('pointerdown', onPress, true);
  return () => document.removeEventListener('pointerdown', onPress, true);
}

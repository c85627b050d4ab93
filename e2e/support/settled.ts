/**
 * A page function: resolves once `element` has kept its place for two frames with no animation on it
 * still running (after 5 s at the latest, so that the caller's own check fails rather than a hang). A
 * Svelte transition begins with an animation of no length and starts the real one only when that ends,
 * so waiting for the animations there are at first returns just as the slide begins.
 */
export async function untilSettled(element: Element): Promise<void> {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const givenUp = performance.now() + 5000;
  while (performance.now() < givenUp) {
    const before = element.getBoundingClientRect();
    await frame();
    await frame();
    const after = element.getBoundingClientRect();
    const still = before.x === after.x && before.y === after.y && before.width === after.width && before.height === after.height;
    if (still && element.getAnimations().every((animation) => animation.playState !== 'running')) return;
  }
}

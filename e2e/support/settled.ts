/**
 * A page function: resolves once no animation on `element` is running any more. A Svelte transition
 * begins with an animation of no length and starts the real one only when that ends, so waiting for the
 * animations there are at first returns just as the slide begins: after each round the next task looks
 * again. No timers or animation frames: a test's fake clock stops those.
 */
export async function untilSettled(element: Element): Promise<void> {
  const nextTask = () =>
    new Promise<void>((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    });
  for (let round = 0; round < 20; round++) {
    const running = element.getAnimations().filter((animation) => animation.pending || animation.playState === 'running');
    if (running.length === 0 && round > 0) return;
    await Promise.all(running.map((animation) => animation.finished.catch(() => undefined)));
    await nextTask();
  }
}

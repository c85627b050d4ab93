import type { Attachment } from 'svelte/attachments';

/** An attachment that reports the element's inner size now and on every change, until the element goes. */
export function observeSize(report: (width: number, height: number) => void): Attachment<HTMLElement> {
  return (node) => {
    const read = (): void => report(node.clientWidth, node.clientHeight);
    read();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(read);
    observer.observe(node);
    return () => observer.disconnect();
  };
}

/**
 * Links inside the backend's HTML. The UI is one page: a link to its own origin (relative, absolute or
 * an anchor) would take the operator's screen to a path the router does not know, so none is followed;
 * an anchor scrolls to its target inside the same message instead. A link to another origin is left
 * to the host's rule: opened elsewhere (a target window, Ctrl, Shift or the middle button) with an
 * http, https, mailto or tel address, the host hands it to the system's handler; any other is not
 * followed. The sanitiser turns every link that a plain tap would not follow into plain text, so what
 * looks like a link does something; this guard still decides each activation.
 */

export type LinkAction = 'stay' | 'scroll' | 'handOver';

const HANDED_OVER_SCHEMES: ReadonlySet<string> = new Set(['http:', 'https:', 'mailto:', 'tel:']);
const SAME_WINDOW_TARGETS: ReadonlySet<string> = new Set(['', '_self', '_parent', '_top']);

/** What a link's activation may do, given the page it is on and whether it opens in another window. */
export function linkAction(href: string, page: string, opensElsewhere: boolean): LinkAction {
  let url: URL;
  let here: URL;
  try {
    here = new URL(page);
    url = new URL(href, here);
  } catch {
    return 'stay';
  }
  // The UI's own scheme has no origin of its own in the URL API ("null"): compare scheme and host.
  if (url.protocol === here.protocol && url.host === here.host) {
    const samePage = url.pathname === here.pathname && url.search === here.search;
    return samePage && url.hash.length > 1 ? 'scroll' : 'stay';
  }
  return opensElsewhere && HANDED_OVER_SCHEMES.has(url.protocol) ? 'handOver' : 'stay';
}

/** Whether a link's `target` attribute alone sends it to another window. */
export function targetOpensElsewhere(target: string | null): boolean {
  return !SAME_WINDOW_TARGETS.has((target ?? '').trim().toLowerCase());
}

function linkOf(event: MouseEvent): Element | null {
  const target = event.target;
  return target instanceof Element ? target.closest('a, area') : null;
}

function hrefOf(link: Element): string | null {
  return link.getAttribute('href') ?? link.getAttribute('xlink:href');
}

function scrollWithin(container: HTMLElement, hash: string): void {
  const name = decodeURIComponent(hash.slice(1));
  const element = [...container.querySelectorAll('[id], a[name]')].find(
    (candidate) => candidate.id === name || candidate.getAttribute('name') === name
  );
  element?.scrollIntoView({ block: 'nearest' });
}

/** Watches the links inside `container` (an attachment for the element that holds backend HTML). */
export function guardLinks(container: HTMLElement): () => void {
  const onActivate = (event: MouseEvent): void => {
    const link = linkOf(event);
    const href = link ? hrefOf(link) : null;
    if (link === null || href === null || !container.contains(link)) return;
    const opensElsewhere =
      targetOpensElsewhere(link.getAttribute('target')) || event.ctrlKey || event.shiftKey || event.button === 1;
    const action = linkAction(href, container.ownerDocument.URL, opensElsewhere);
    if (action === 'handOver') return;
    event.preventDefault();
    if (action === 'scroll') scrollWithin(container, new URL(href, container.ownerDocument.URL).hash);
  };
  container.addEventListener('click', onActivate);
  container.addEventListener('auxclick', onActivate);
  return () => {
    container.removeEventListener('click', onActivate);
    container.removeEventListener('auxclick', onActivate);
  };
}

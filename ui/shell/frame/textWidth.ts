/** What a one-line text element would take uncut: its text's own width plus its padding. */
export function textWidth(element: HTMLElement): number {
  const range = document.createRange();
  range.selectNodeContents(element);
  const style = getComputedStyle(element);
  return range.getBoundingClientRect().width + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
}

/** A group's width with none of its cut texts (class `cut-text`) cut: its width now plus what each lacks. */
export function naturalWidth(group: HTMLElement): number {
  let lacking = 0;
  for (const cut of group.querySelectorAll<HTMLElement>('.cut-text')) lacking += Math.max(0, textWidth(cut) - cut.clientWidth);
  return group.getBoundingClientRect().width + lacking;
}

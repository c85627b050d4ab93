/** How the status bar places its three groups: on one line, or on two (at most). */
export type BarLayout = 'one' | 'sides' | 'stacked';

/** Each group's width when none of its texts is cut; 0 for a group that is not there. */
export interface GroupWidths {
  left: number;
  middle: number;
  right: number;
}

/**
 * One line while all groups fit whole; else the side groups share the first line and the middle group
 * takes the second ('sides'); short of room even for that, the left group has the first line to itself
 * and the others share the second ('stacked'). `middleShift` moves the middle group, on one line, from
 * just after the left group towards the bar's centre, as far as the right group allows.
 */
export function barLayout(widths: GroupWidths, room: number, gap: number): { layout: BarLayout; middleShift: number } {
  const { left, middle, right } = widths;
  const fits = (...parts: number[]): boolean =>
    parts.reduce((sum, part) => sum + part, 0) + gap * (parts.filter((part) => part > 0).length - 1) <= room + 0.5;
  if (fits(left, middle, right)) {
    const free = room - left - middle - right - 2 * gap;
    const centred = (room - middle) / 2 - (left + gap);
    return { layout: 'one', middleShift: middle > 0 ? Math.min(Math.max(centred, 0), free) : 0 };
  }
  return { layout: middle > 0 && fits(left, right) ? 'sides' : 'stacked', middleShift: 0 };
}

/** Lines already written; the grid is rebuilt on every batch, so a bad entry would repeat its line. */
const written = new Set<string>();
const MAX_REMEMBERED = 200;

/** Logs a warning the first time it is seen, so a recomputed view reports each bad input once. */
export function warnOnce(line: string): void {
  if (written.has(line)) return;
  if (written.size >= MAX_REMEMBERED) written.clear();
  written.add(line);
  console.warn(line);
}

const pad = (value: number, width = 2): string => String(value).padStart(width, '0');

/** Local time as "dd.mm.yyyy - HH:MM:SS.mmm", the stamp of incoming-message log lines. */
export function formatLogTimestamp(date: Date = new Date()): string {
  const day = `${pad(date.getDate())}.${pad(date.getMonth() + 1)}.${pad(date.getFullYear(), 4)}`;
  const time = `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
  return `${day} - ${time}.${pad(date.getMilliseconds(), 3)}`;
}

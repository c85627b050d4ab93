import type { ErrorPagePayload } from '../../link/protocol';

/** The card's heading: "42 – Fehler" with an en dash when there is a code; an absent, empty or zero code shows the title alone. */
export function errorTitle({ title, code }: Pick<ErrorPagePayload, 'title' | 'code'>): string {
  const hasCode = code !== undefined && code !== null && code !== '' && code !== 0 && code !== '0';
  return hasCode ? `${code} \u2013 ${title}` : title;
}

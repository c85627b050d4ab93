import { formatDateTime } from '../../state/uiTexts';
import type { ModelStamp } from '../../update/updateState';

/** The backend's version as the menu shows it: always with a leading "v". */
export function versionText(version: string): string {
  return version.startsWith('v') ? version : `v${version}`;
}

/** The model update stamp as a local date and time; a stamp that is no date is shown as received. */
export function lastUpdatedText(stamp: ModelStamp, locale: string): string {
  const moment = new Date(stamp);
  return Number.isNaN(moment.getTime()) ? String(stamp) : formatDateTime(moment, locale);
}

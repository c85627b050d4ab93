import { fillPlaceholders, formatOneDecimal, type UiTexts } from '../state/uiTexts';
import type { DownloadProgress, UpdatePhase } from './updateState';

/** What the update dialog's body shows. */
export type UpdateView = 'checking' | 'offer' | 'noUpdate' | 'failure' | 'download' | 'busyWithCancel' | 'busy';

/** The first rule that matches: the checks and their result while idle, else the phase of the run. */
export function updateViewFor(phase: UpdatePhase, checking: boolean, hasUpdates: boolean): UpdateView {
  if (phase === 'idle') return checking ? 'checking' : hasUpdates ? 'offer' : 'noUpdate';
  if (phase === 'error') return 'failure';
  if (phase === 'downloading') return 'download';
  if (phase === 'checking') return 'busyWithCancel';
  return 'busy';
}

const PHASE_TEXT_KEYS: Partial<Record<UpdatePhase, string>> = {
  backend: 'UpdateModalPhaseUpdatingBackend',
  checking: 'UpdateModalPhaseCheckingForUpdate',
  downloading: 'UpdateModalPhaseDownloading',
  restarting: 'RestartingText',
  done: 'UpdateModalPhaseDone',
  error: 'UpdateModalPhaseFailed'
};

export function phaseText(phase: UpdatePhase, texts: UiTexts): string {
  const key = PHASE_TEXT_KEYS[phase];
  return key === undefined ? '' : (texts[key] ?? key);
}

/** While software is being replaced, cutting the power can damage the station. */
export function showsUnplugWarning(phase: UpdatePhase): boolean {
  return phase === 'backend' || phase === 'downloading' || phase === 'restarting';
}

/** Whole percent of a download of known size, at most 100; null while the size is unknown. */
export function downloadPercent({ downloaded, contentLength }: DownloadProgress): number | null {
  if (contentLength === null || !(contentLength > 0)) return null;
  return Math.min(100, Math.round((downloaded / contentLength) * 100));
}

const BYTES_PER_MB = 1048576;

/** The line under the progress bar: the percentage, the megabytes so far, or that the download is starting. */
export function downloadProgressText(progress: DownloadProgress, texts: UiTexts, locale: string): string {
  const percent = downloadPercent(progress);
  if (percent !== null) return `${percent}%`;
  if (progress.downloaded > 0) {
    return fillPlaceholders(texts.UpdateModalBytesDownloadedMessage, { mb: formatOneDecimal(progress.downloaded / BYTES_PER_MB, locale) });
  }
  return texts.UpdateModalPreparingDownload;
}

import { writable } from 'svelte/store';

/** The built-in German texts; the backend lays its own over them, key by key. */
export const builtInUiTexts = Object.freeze({
  Close: 'Schließen',
  Confirm: 'BESTÄTIGEN',
  Cancel: 'ABBRECHEN',
  ErrorPageTitle: 'Ein Fehler ist aufgetreten',
  ErrorPageSupportLine: 'Falls das Problem weiterhin besteht, kontaktieren Sie den Quorin-Support.',
  RouterErrorBackHome: 'Zur Startseite',
  RouterErrorNotFound: 'Diese Seite gibt es nicht.',
  PlcErrorPageTitle: 'SPS-Verbindungsfehler',
  LoopEndlessQuotaErrorPageTitle: 'Verarbeitung zu langsam',
  ActionRestartApplication: 'Anwendung neu starten',
  ActionCheckModelCompatibility: 'Überprüfen Sie, ob das geladene Modell mit dieser Firmware-Version kompatibel ist',
  ActionCheckModelSpeed: 'Überprüfen Sie die Inferenzgeschwindigkeit des Modells in den Systemeinstellungen',
  ActionReduceCamerasOrPerspectives: 'Reduzieren Sie die Anzahl der aktiven Kameras oder Perspektiven',
  ActionCheckPlcConnection: 'Überprüfen Sie die SPS-Netzwerkverbindung und die IP-Konfiguration',
  ActionCheckModbusConfig: 'Überprüfen Sie die Modbus-Konfiguration in den Systemeinstellungen',
  ActionVerifyPlcReachable: 'Stellen Sie sicher, dass die SPS eingeschaltet und erreichbar ist',
  StatusBarLocked: 'GESPERRT',
  StatusBarNoInternetConnection: 'Keine Internetverbindung',
  SerialNumberMessage: 'Seriennummer: %serial%',
  WaitingForData: 'Warten auf Daten',
  NotConnectedWarning: 'Nicht mit dem Backend verbunden',
  UnknownError: 'Unbekannter Fehler',
  NoDefectsDetected: 'Keine Defekte erkannt!',
  NoImagesToDisplay: 'Keine Bilder zum Anzeigen',
  ImageNotAvailable: 'Bild nicht verfügbar',
  PasswordModalTitle: 'Entsperren',
  PasswordModalDescription: 'Passwort eingeben zum Entsperren',
  PasswordModalUnlockingText: 'Entsperren...',
  SidebarLastUpdatedMessage: 'Zuletzt aktualisiert: %time%',
  StatusBarLastImageUpdateMessage: 'Letzte Aufnahme: %time% Uhr',
  SidebarSettings: 'Einstellungen',
  SidebarLock: 'Sperren',
  SidebarUnlock: 'Entsperren',
  SidebarRestartOptions: 'Neustart-Optionen',
  SidebarInstallNewUpdate: 'Neues Update installieren',
  NoUpdatesAvailable: 'Aktuell steht kein Update zur Verfügung.',
  RestartApplication: 'App neu starten',
  RestartDevice: 'PC neu starten',
  PowerOffDevice: 'Herunterfahren',
  PowerPopupTitle: 'Welche Aktion wollen Sie durchführen?',
  RestartAppButton: 'Neu starten',
  RestartPcButton: 'Neu starten',
  ShutdownButton: 'Ausschalten',
  RestartAppDescription: 'App schließen und erneut öffnen.',
  RestartPcDescription: 'PC neu starten und wieder hochfahren.',
  ShutdownDescription: 'Schließt die App und fährt den PC vollständig herunter.',
  RestartingText: 'Neustart...',
  ShuttingDownText: 'Wird heruntergefahren...',
  ShutdownConfirmQuestion: 'PC wirklich ausschalten? Er lässt sich nur vor Ort wieder einschalten.',
  StationRefused: 'Das Backend hat abgelehnt: %error%',
  RestartCommandNotSent: 'Der Befehl konnte nicht gesendet werden.',
  RestartPcNotDone: 'Der PC wurde nicht neu gestartet. Bitte erneut versuchen.',
  ShutdownNotDone: 'Der PC wurde nicht heruntergefahren. Bitte erneut versuchen.',
  LockPasswordRequired: 'Passwort erforderlich',
  LockPasswordIncorrect: 'Passwort ist falsch',
  LockPasswordValidationError: 'Passwortvalidierung fehlgeschlagen',
  LockAlreadyUnlocked: 'System ist bereits entsperrt',
  LockNotLocker: 'Nur der Client, der gesperrt hat, kann entsperren',
  LockAlreadyLocked: 'System ist bereits gesperrt',
  LockUnlockTimeout: 'Timeout beim Warten auf Entsperr-Antwort',
  LockUnlockFailed: 'Entsperren fehlgeschlagen',
  LockExternallyControlled: 'Die Benutzeroberfläche wird von einer externen Instanz gesteuert',
  DisableOutputHandler: 'Ausgänge deaktivieren',
  EnableOutputHandler: 'Ausgänge aktivieren',
  HeaderMore: 'Mehr',
  ResetLoopCycleButton: 'Aufnahme zurücksetzen',
  UpdateModalTitle: 'Update verfügbar',
  UpdateModalDescription: 'Ein neues Update ist verfügbar. Möchten Sie es jetzt installieren?',
  UpdateModalUpdateNow: 'JETZT UPDATEN',
  UpdateModalPhaseDone: 'Updates abgeschlossen',
  UpdateModalPhaseUpdatingBackend: 'Backend wird aktualisiert...',
  UpdateModalPhaseCheckingForUpdate: 'Nach App-Update suchen...',
  UpdateModalPhaseDownloading: 'App-Update wird heruntergeladen...',
  UpdateModalPhaseFailed: 'Update fehlgeschlagen',
  UpdateModalPreparingDownload: 'Download wird vorbereitet...',
  UpdateModalBytesDownloadedMessage: '%mb% MB heruntergeladen',
  UpdateModalBackendFailed: 'Das Backend-Update ist fehlgeschlagen.',
  UpdateModalBackendNotBack: 'Das Backend hat sich nach dem Update nicht rechtzeitig zurückgemeldet.',
  UpdateModalBackendNotUpdated: 'Das Backend ist wieder da, hat das Update aber nicht übernommen.',
  UpdateModalBackendNotStarted: 'Das Backend-Update konnte nicht gestartet werden.',
  UpdateModalDownloadStalled: 'Der Download kam nicht voran und wurde abgebrochen.',
  UpdateModalNoPendingUpdate: 'Es steht kein App-Update mehr zur Installation bereit.',
  UpdateModalCancelled: 'Das Update wurde abgebrochen.',
  UpdateModalInstallingText: 'Bitte warten Sie, während das Update installiert wird.',
  StatusBarOnline: 'Verbunden mit Quorin AI Cloud',
  StatusBarOfflineMessage: 'Getrennt von Quorin AI Cloud - seit %time% Uhr. Prüfung läuft lokal weiter',
  StatusBarViewMode: 'Nur Ansicht',
  LastKnownState: 'Zuletzt gemeldet',
  PasswordModalPasswordLabel: 'Passwort',
  PasswordModalPasswordPlaceholder: 'Passwort eingeben',
  MainContentConnecting: 'Verbindung wird aufgebaut, bitte warten...',
  Loading: 'Die Anwendung wird gestartet, bitte warten...',
  MainContentWaitingForRecording: 'Die Bildaufnahme kann gestartet werden.',
  MainContentSetupErrorRestarting: 'Die Anwendung wird neu gestartet...',
  MainContentDoNotUnplug: 'Bitte das Gerät nicht ausstecken oder ausschalten.',
  SetupErrorConfirmNoAnswer: 'Keine Antwort vom Backend. Bitte erneut bestätigen.',
  MainContentNoImagesShown: 'Es werden keine Bilder angezeigt.',
  MetadataModalTitle: 'Tags & Metadaten',
  MetadataModalApply: 'Übernehmen',
  MetadataModalApplyError: 'Metadaten konnten nicht gesendet werden',
  MetadataModalApplyTimeout: 'Zeitüberschreitung beim Warten auf Metadaten-Antwort',
  PageConnectingToBackend: 'Verbindung zum Backend wird hergestellt...',
  PageLoadingConfiguration: 'Konfiguration wird geladen...',
  PageInitializing: 'Initialisierung...',
  DoNotUnplug: 'Bitte trennen Sie das System nicht vom Stromnetz, da dies sonst zu Hardwaredefekten führen kann.',
  PieChartNoData: 'Die Bildaufnahme kann gestartet werden.',
  ProductTypeChangeFailed: 'Produkttyp nicht gewechselt',
  ProductTypeChangeRefused: 'Das Backend hat den Wechsel abgelehnt.',
  ProductTypeChangeNoAnswer: 'Das Backend hat nicht rechtzeitig geantwortet.',
  ProductTypeChangeNotSent: 'Keine Verbindung zum Backend.',
  ProductTypeChangeUnfinished: 'Produkttypwechsel nicht abgeschlossen',
  ProductTypeChangeShowingReported: 'Angezeigt wird der zuletzt gemeldete Produkttyp.',
  DateInputPlaceholder: 'dd.mm.yyyy',
  DateTimeInputPlaceholder: 'dd.mm.yyyy HH:MM'
});

export type UiTextKey = keyof typeof builtInUiTexts;
/** Every built-in key is always present; keys the backend adds are kept as well. */
export type UiTexts = Readonly<Record<UiTextKey, string> & Record<string, string>>;

/** The text dictionary the views read. Its one writer is ConfigStore; it is never reset. */
export const uiTexts = writable<UiTexts>({ ...builtInUiTexts });

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * A new dictionary: the current texts with every text entry of `received` written over them in the
 * received order. Entries that are not texts are skipped; built from entries so that a key such as
 * "__proto__" stays an ordinary key.
 */
export function mergeUiTexts(current: UiTexts, received: unknown): UiTexts {
  const incoming = isRecord(received)
    ? Object.entries(received).filter((entry): entry is [string, string] => typeof entry[1] === 'string')
    : [];
  return Object.fromEntries([...Object.entries(current), ...incoming]) as UiTexts;
}

const PLACEHOLDER = /%([A-Za-z0-9_]+)%/g;

/** Replaces every %name% by its value as text, in one pass; a name without a value becomes empty. */
export function fillPlaceholders(text: string, values: Readonly<Record<string, unknown>> = {}): string {
  return text.replace(PLACEHOLDER, (_match, name: string) => {
    const value = Object.hasOwn(values, name) ? values[name] : undefined;
    return value === undefined || value === null ? '' : String(value);
  });
}

/** Replaces the first "{}" of a statistics window format by the number. */
export function fillCountPlaceholder(format: string, count: number): string {
  return format.replace('{}', () => String(count));
}

export const DEFAULT_UI_LOCALE = 'de-DE';

const DATE_TIME_FIELDS: Intl.DateTimeFormatOptions = {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hourCycle: 'h23'
};

const formatters = new Map<string, Intl.DateTimeFormat | Intl.NumberFormat>();

/** One formatter per locale and kind; a locale tag the platform rejects must not break what formats with it. */
function formatter<T extends Intl.DateTimeFormat | Intl.NumberFormat>(kind: string, locale: string, make: (locale: string) => T): T {
  const id = `${kind} ${locale}`;
  let found = formatters.get(id) as T | undefined;
  if (!found) {
    try {
      found = make(locale);
    } catch (error) {
      console.warn(`Unusable locale "${locale}", formatting with ${DEFAULT_UI_LOCALE}:`, error);
      found = make(DEFAULT_UI_LOCALE);
    }
    formatters.set(id, found);
  }
  return found;
}

const dateTimeFormatter = (locale: string) =>
  formatter('date', locale, (tag) => new Intl.DateTimeFormat(tag, DATE_TIME_FIELDS));

/** A number with exactly one decimal in the locale's own way: "5,5" for "de-DE", "5.5" for "en-US"; no grouping. */
export function formatOneDecimal(value: number, locale: string): string {
  const numbers = formatter('one decimal', locale, (tag) =>
    new Intl.NumberFormat(tag, { minimumFractionDigits: 1, maximumFractionDigits: 1, useGrouping: false })
  );
  return numbers.format(value);
}

/**
 * Day, month, full year, hours, minutes and seconds on a 24-hour clock in the local time zone, in the
 * locale's order ("15.12.2025, 07:35:12" for "de-DE"). An invalid moment gives an empty text.
 */
export function formatDateTime(moment: Date | number, locale: string): string {
  const time = typeof moment === 'number' ? moment : moment.getTime();
  if (!Number.isFinite(time)) return '';
  return dateTimeFormatter(locale).format(time);
}

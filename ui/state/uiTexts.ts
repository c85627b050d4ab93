import { writable } from 'svelte/store';

/** The built-in German texts; the backend lays its own over them, key by key. */
export const builtInUiTexts = Object.freeze({
  Close: 'Schließen',
  Confirm: 'BESTÄTIGEN',
  Cancel: 'ABBRECHEN',
  ErrorPageTitle: 'Ein Fehler ist aufgetreten',
  ErrorPageSupportLine: 'Falls das Problem weiterhin besteht, kontaktieren Sie den Quorin-Support.',
  RouterErrorBackHome: 'Zur Startseite',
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
  NoDefectsDetected: 'Keine Defekte erkannt!',
  NoImagesToDisplay: 'Keine Bilder zum Anzeigen',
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
  StationRefused: 'Die Station hat abgelehnt: %error%',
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
  UpdateModalInstallingText: 'Bitte warten Sie, während das Update installiert wird.',
  StatusBarOnline: 'Verbunden mit Quorin AI Cloud',
  StatusBarOfflineMessage: 'Getrennt von Quorin AI Cloud - seit %time% Uhr. Prüfung läuft lokal weiter',
  StatusBarViewMode: 'Nur Ansicht',
  PasswordModalPasswordLabel: 'Passwort',
  PasswordModalPasswordPlaceholder: 'Passwort eingeben',
  MainContentConnecting: 'Verbindung wird aufgebaut, bitte warten...',
  Loading: 'Die Anwendung wird gestartet, bitte warten...',
  MainContentWaitingForRecording: 'Die Bildaufnahme kann gestartet werden.',
  MainContentSetupErrorRestarting: 'Die Anwendung wird neu gestartet...',
  MainContentDoNotUnplug: 'Bitte das Gerät nicht ausstecken oder ausschalten.',
  SetupErrorConfirmNoAnswer: 'Keine Antwort von der Station. Bitte erneut bestätigen.',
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
  ProductTypeChangeRefused: 'Die Station hat den Wechsel abgelehnt.',
  ProductTypeChangeNoAnswer: 'Die Station hat nicht rechtzeitig geantwortet.',
  ProductTypeChangeNotSent: 'Keine Verbindung zur Station.',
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

const formatters = new Map<string, Intl.DateTimeFormat>();

function dateTimeFormatter(locale: string): Intl.DateTimeFormat {
  let formatter = formatters.get(locale);
  if (!formatter) {
    try {
      formatter = new Intl.DateTimeFormat(locale, DATE_TIME_FIELDS);
    } catch (error) {
      // A locale tag the platform rejects must not break the stores that format times.
      console.warn(`Unusable locale "${locale}", formatting with ${DEFAULT_UI_LOCALE}:`, error);
      formatter = new Intl.DateTimeFormat(DEFAULT_UI_LOCALE, DATE_TIME_FIELDS);
    }
    formatters.set(locale, formatter);
  }
  return formatter;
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

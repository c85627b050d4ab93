/** The station's instructions to the operator, as a German-speaking line would show them. */
export const stateMessages = {
  ready: 'Bereit. Bitte das nächste Teil einlegen.',
  readyEnterSn: 'Bitte die Seriennummer scannen.',
  serialAcquired: (serial: string) => `Seriennummer <b>${serial}</b> erkannt.`,
  serialFailed: 'Seriennummer konnte nicht gelesen werden. Bitte erneut scannen.',
  recording: (station: number) => `Station ${station}: Aufnahme läuft, bitte warten.`,
  preparing: (station: number) => `Station ${station} abgeschlossen.\nBitte Station ${station + 1} vorbereiten.`,
  finalizing: 'Ergebnisse werden gespeichert...',
  imageError: 'Bildfehler: Kamera 2 liefert kein Bild. Bitte die Kameraverbindung prüfen.',
  signalError: 'Signalfehler: Keine Rückmeldung der SPS.',
  missingImages: 'Für das letzte Teil fehlen Bilder von Kamera 3.',
  setupError:
    '<p>Die Station ist nicht korrekt eingerichtet.</p><ul><li>Kamera 1 ist nicht erreichbar</li><li>Beleuchtung prüfen</li></ul><p>Nach dem Bestätigen wird die Station neu initialisiert.</p>',
  productChange: (name: string) => `Produkttyp wird auf ${name} umgestellt, bitte warten...`
} as const;

export const noticeTexts = {
  popupDismissible: '<p>Bitte den <b>Prüfkörper</b> einlegen und bestätigen.</p><ul><li>Linse reinigen</li><li>Prüfkörper ausrichten</li></ul>',
  popupConfirm: 'Verstanden',
  popupModal: '<p>Kalibrierung läuft. Die Station ist in Kürze wieder bereit.</p>',
  errorPageTitle: 'SPS-Verbindungsfehler',
  errorPageCode: 'E1042',
  errorPageMessage:
    '<p>Die Verbindung zur SPS ist unterbrochen.</p><ul><li>Netzwerkkabel der SPS prüfen</li><li>IP-Konfiguration prüfen</li></ul>',
  infoText: 'Schichtwechsel um 14:00 Uhr: bitte den Arbeitsplatz übergeben.'
} as const;

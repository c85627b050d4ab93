import type { UserInputField } from '../../ui/link/protocol.ts';

/** Metadata fields of every editor type; "inspection_time" has no stored value yet. */
export function sampleInputFields(): Record<string, UserInputField> {
  return {
    order_number: { Name: 'Auftragsnummer', Type: 'text', Default: '', Value: 'A-2025-0815' },
    shift: {
      Name: 'Schicht',
      Type: 'dropdown',
      Values: { early: 'Frühschicht', late: 'Spätschicht', night: 'Nachtschicht' },
      Default: 'early',
      Value: 'early'
    },
    coating: { Name: 'Beschichtung', Type: 'dropdown', Values: ['Ohne', 'Pulver', 'Eloxal'], Default: 'Ohne', Value: 'Ohne' },
    rework: { Name: 'Nacharbeit', Type: 'switch', Default: false, Value: false },
    quantity: { Name: 'Stückzahl', Type: 'int', Default: 0, Value: 25 },
    production_date: { Name: 'Produktionsdatum', Type: 'date', Default: '', Value: '' },
    inspection_time: { Name: 'Prüfzeitpunkt', Type: 'datetime', Default: '' },
    findings: {
      Name: 'Auffälligkeiten',
      Type: 'multiselect',
      Values: [{ text: 'Grat' }, { text: 'Verschmutzung' }, { text: 'Maßabweichung' }],
      Default: [],
      Value: []
    }
  };
}

const DATE = /^\d{2}\.\d{2}\.\d{4}$/;
const DATETIME = /^\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}$/;

function dropdownValues(field: UserInputField): string[] {
  const values = field.Values;
  if (Array.isArray(values)) return values.map(String);
  return values && typeof values === 'object' ? Object.keys(values) : [];
}

function multiselectTexts(field: UserInputField): string[] {
  return Array.isArray(field.Values) ? field.Values.map((item) => (typeof item === 'object' && item ? String(item.text) : String(item))) : [];
}

/** Checks one submitted value the way the station does; the text is shown to the operator. */
export function checkFieldValue(field: UserInputField, value: unknown): string | null {
  const name = field.Name;
  switch (field.Type) {
    case 'text':
      return typeof value === 'string' ? null : `${name}: Text erwartet`;
    case 'date':
      if (typeof value !== 'string') return `${name}: Text erwartet`;
      return value === '' || DATE.test(value) ? null : `${name}: Datum bitte als TT.MM.JJJJ eingeben`;
    case 'datetime':
      if (typeof value !== 'string') return `${name}: Text erwartet`;
      return value === '' || DATETIME.test(value) ? null : `${name}: Zeitpunkt bitte als TT.MM.JJJJ HH:MM eingeben`;
    case 'dropdown':
      return typeof value === 'string' && dropdownValues(field).includes(value) ? null : `${name}: ungültige Auswahl`;
    case 'switch':
      return typeof value === 'boolean' ? null : `${name}: Ja oder Nein erwartet`;
    case 'int':
      return Number.isInteger(value) && (value as number) >= 0 ? null : `${name}: ganze Zahl ab 0 erwartet`;
    case 'multiselect': {
      const allowed = multiselectTexts(field);
      return Array.isArray(value) && value.every((item) => typeof item === 'string' && allowed.includes(item))
        ? null
        : `${name}: ungültige Auswahl`;
    }
    default:
      return null;
  }
}

import { orderedEntries } from '../link/mapOrder';
import type { DropdownOption } from '../controls/Dropdown.svelte';

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A "dropdown" field's choices: a map in the backend's order (key = value), or a list of texts. */
export function dropdownOptions(values: unknown): DropdownOption[] {
  if (Array.isArray(values)) return values.map((item) => ({ value: String(item), label: String(item) }));
  if (!isRecord(values)) return [];
  return orderedEntries(values).map(([value, label]) => ({ value, label: String(label) }));
}

/** A "multiselect" field's row texts; without a list of items there are no rows. */
export function multiselectTexts(values: unknown): string[] {
  if (!Array.isArray(values)) return [];
  return values.map((item) => (isRecord(item) ? String(item.text ?? '') : String(item)));
}

/** Which rows start checked: those whose text the current value lists. */
export function checkedRows(texts: readonly string[], current: unknown): boolean[] {
  const chosen = Array.isArray(current) ? current : [];
  return texts.map((text) => chosen.includes(text));
}

/** The texts of the checked rows, in row order. */
export function checkedTexts(texts: readonly string[], checked: readonly boolean[]): string[] {
  return texts.filter((_text, index) => checked[index]);
}

/** What a text input shows for a value; nothing at all shows as an empty text. */
export function fieldText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** What a number input shows for a value; nothing, or nothing readable, shows as an empty field. */
export function fieldNumber(value: unknown): string {
  if (value === undefined || value === null || value === '') return '';
  const number = Number(value);
  return Number.isNaN(number) ? '' : String(number);
}

/** A number input's text as the value sent: empty or unreadable is 0, a negative number stays. */
export function enteredNumber(text: string): number {
  const number = Number(text);
  return Number.isNaN(number) ? 0 : number;
}

import { get, writable, type Readable } from 'svelte/store';
import { requestTimeouts, type UserInputField } from '../link/protocol';
import { request } from '../link/request';
import { userInputFieldConfig, userInputValues } from '../state/configStore';
import { trackUserInteraction } from '../state/interaction';
import { notSentText, refusalText } from '../state/operatorErrors';
import { uiTexts } from '../state/uiTexts';

/** One field as its editor gets it: the description with the stored value as its `Default`. */
export interface FormField {
  key: string;
  field: UserInputField;
}

export interface MetadataForm {
  /** The fields in the configuration's order; new objects on every reset, so the editors start over. */
  readonly fields: Readable<FormField[]>;
  readonly error: Readable<string | null>;
  /** The dialog's visibility changed (or may have). */
  setOpen(isOpen: boolean): void;
  /** An editor reported a new value for its field. */
  edit(key: string, value: unknown): void;
  submit(): Promise<void>;
  destroy(): void;
}

/** The metadata dialog's entries, their submission and its outcome. */
export function createMetadataForm(onClose: () => void): MetadataForm {
  const fields = writable<FormField[]>([]);
  const error = writable<string | null>(null);
  const track = trackUserInteraction();
  let formValues = new Map<string, unknown>();
  let isOpen = false;

  // Each entry starts from the stored value, or the field's default when nothing is stored.
  const reset = (): void => {
    if (!isOpen) return;
    const stored = get(userInputValues);
    const entries = [...get(userInputFieldConfig)].map(([key, field]) => ({
      key,
      field: { ...field, Default: stored.has(key) ? stored.get(key) : field.Default }
    }));
    formValues = new Map(entries.map(({ key, field }) => [key, field.Default]));
    fields.set(entries);
    error.set(null);
  };

  const stops = [userInputFieldConfig.subscribe(reset), userInputValues.subscribe(reset)];

  async function submit(): Promise<void> {
    error.set(null);
    const sent = new Map(formValues);
    const outcome = await request('user_input', Object.fromEntries(sent), requestTimeouts.user_input);
    switch (outcome.kind) {
      case 'answer':
        userInputValues.set(sent);
        onClose();
        break;
      case 'error':
        console.error('Metadata submission failed:', outcome.error);
        error.set(refusalText(outcome.error));
        break;
      case 'timeout':
        console.warn('Metadata submission timed out');
        error.set(get(uiTexts).MetadataModalApplyTimeout);
        break;
      case 'sendFailed':
        console.error('Failed to send metadata:', outcome.error);
        error.set(notSentText(outcome.error, 'MetadataModalApplyError'));
        break;
    }
  }

  return {
    fields: { subscribe: fields.subscribe },
    error: { subscribe: error.subscribe },
    setOpen(open) {
      track(open);
      if (open === isOpen) return;
      isOpen = open;
      reset();
    },
    edit(key, value) {
      formValues.set(key, value);
    },
    submit,
    destroy() {
      stops.forEach((stop) => stop());
      track(false);
    }
  };
}

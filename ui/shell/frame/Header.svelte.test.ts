import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { isInferredProductType, productTypes, useInputFieldConfig, userInputFieldConfig } from '../../state/configStore';
import { isLocked, passwordRequired } from '../../state/lockStore';
import Header from './Header.svelte';

const FIELDS = new Map([['charge', { Name: 'Charge', Type: 'text' }]]);

afterEach(() => {
  isInferredProductType.set(false);
  useInputFieldConfig.set(false);
  userInputFieldConfig.set(new Map());
  productTypes.set([]);
  isLocked.set(true);
  passwordRequired.set(false);
});

const selector = () => document.querySelector('header [aria-haspopup="listbox"]');
const metadataButton = () => screen.queryByRole('button', { name: 'Open metadata' }) as HTMLButtonElement | null;

describe('Header product controls', () => {
  it.each([
    [false, false, true],
    [true, false, false],
    [false, true, false]
  ])('inferred %s, input fields %s: selector shown %s', (inferred, inputFields, shown) => {
    isInferredProductType.set(inferred);
    useInputFieldConfig.set(inputFields);
    render(Header);
    expect(selector() !== null).toBe(shown);
    expect(screen.getByRole('button', { name: 'Toggle result overlays' })).toBeTruthy();
  });

  it('offers the metadata button only with fields, disabled while locked, and opens the dialog after the row', async () => {
    render(Header);
    expect(metadataButton()).toBeNull();
    userInputFieldConfig.set(FIELDS);
    isLocked.set(true);
    passwordRequired.set(true);
    flushSync();
    expect(metadataButton()!.disabled).toBe(true);
    isLocked.set(false);
    flushSync();
    await fireEvent.click(metadataButton()!);
    const dialog = screen.getByRole('dialog', { name: 'Tags & Metadaten' });
    expect(document.querySelector('header')!.compareDocumentPosition(dialog) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: 'ABBRECHEN' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

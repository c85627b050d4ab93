import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, describe, expect, it } from 'vitest';
import { pieChartConfig } from '../state/configStore';
import { labelColor, NO_DEFECT_COLOR } from '../state/labelColor';
import { pieCounts, selectedPieWindow } from '../state/pieChartStore';
import PieChartView from './PieChartView.svelte';

afterEach(() => {
  pieChartConfig.set(null);
  pieCounts.set(new Map());
  selectedPieWindow.set(0);
});

const legend = () => screen.queryAllByRole('listitem').map((row) => row.textContent?.replace(/\s+/g, ' ').trim());

describe('PieChartView', () => {
  it('without statistics shows only the no-data text', () => {
    pieCounts.set(new Map([['OK', 2]]));
    render(PieChartView);
    expect(screen.queryByRole('heading')).toBeNull();
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByText('Die Bildaufnahme kann gestartet werden.')).toBeTruthy();
  });

  it('draws the slices in order with counts and shares, and switches the window', async () => {
    pieChartConfig.set({ Type: 'Parts', Title: 'Letzte Teile', Options: [10, 50] });
    selectedPieWindow.set(10);
    pieCounts.set(new Map([['Kratzer', 1], ['OK', 3]]));
    const { container } = render(PieChartView);
    expect(screen.getByRole('heading').textContent).toBe('Letzte Teile');
    expect(legend()).toEqual(['OK 3 (75,0%)', 'Kratzer 1 (25,0%)']);
    const fills = [...container.querySelectorAll('svg path')].map((path) => path.getAttribute('fill'));
    expect(fills).toEqual([NO_DEFECT_COLOR, labelColor('Kratzer')]);

    const choice = screen.getByRole('button');
    expect(choice.textContent?.trim()).toBe('Letzten 10 Teile');
    await fireEvent.click(choice);
    await fireEvent.click(screen.getByRole('option', { name: 'Letzten 50 Teile' }));
    expect(get(selectedPieWindow)).toBe(50);
    pieCounts.set(new Map([['OK', 5]]));
    flushSync();
    expect(legend()).toEqual(['OK 5 (100,0%)']);
  });

  it('with a single window option and an absent title shows an empty heading and a closed choice', async () => {
    pieChartConfig.set({ Type: 'Time', Options: [30] });
    render(PieChartView);
    expect(screen.getByRole('heading').textContent).toBe('');
    await fireEvent.click(screen.getByRole('button'));
    expect(screen.queryByRole('listbox')).toBeNull();
  });
});

import { describe, expect, it } from 'vitest';
import { summaryPresent, summaryShown, viewModeOf, type SummaryInputs, type ViewModeInputs } from './viewMode';

const ready: ViewModeInputs = { isConnected: true, isConfigLoaded: true, operationalModus: 'Default', uiModus: 'Images', hasRealImages: true };

describe('viewModeOf', () => {
  it.each<[string, Partial<ViewModeInputs>, string]>([
    ['not connected, whatever else', { isConnected: false, operationalModus: 'Endless', uiModus: 'PieChart' }, 'Waiting'],
    ['before the first configuration', { isConfigLoaded: false }, 'Waiting'],
    ['default mode ignores PieChart', { uiModus: 'PieChart' }, 'Images'],
    ['default mode ignores Placeholder, no images', { uiModus: 'Placeholder', hasRealImages: false }, 'Waiting'],
    ['endless with PieChart', { operationalModus: 'Endless', uiModus: 'PieChart', hasRealImages: false }, 'PieChart'],
    ['conveyor with Placeholder', { operationalModus: 'Conveyor', uiModus: 'Placeholder' }, 'Placeholder'],
    ['conveyor with Images and images', { operationalModus: 'Conveyor' }, 'Images'],
    ['no real images', { hasRealImages: false }, 'Waiting']
  ])('%s → %s', (_name, change, expected) => {
    expect(viewModeOf({ ...ready, ...change })).toBe(expected);
  });
});

describe('defect summary', () => {
  const base: SummaryInputs = { viewMode: 'Images', operationalModus: 'Default', overlaysVisible: true, perspectiveCount: 2, cycleComplete: true };

  it.each<[string, Partial<SummaryInputs>, boolean, boolean]>([
    ['complete default part', {}, true, true],
    ['default part still arriving', { cycleComplete: false }, true, false],
    ['endless before the cycle completes', { operationalModus: 'Endless', cycleComplete: false }, true, true],
    ['conveyor never', { operationalModus: 'Conveyor' }, false, true],
    ['overlays off', { overlaysVisible: false }, true, false],
    ['no perspectives', { perspectiveCount: 0, viewMode: 'Waiting' }, true, false],
    ['statistics view', { viewMode: 'PieChart' }, false, true],
    ['no-images notice', { viewMode: 'Placeholder' }, false, true]
  ])('%s: present %s, shown %s', (_name, change, present, shown) => {
    const inputs = { ...base, ...change };
    expect(summaryPresent(inputs)).toBe(present);
    expect(summaryShown(inputs)).toBe(shown);
  });
});

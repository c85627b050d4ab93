import type { OperationalModus, UiModus } from '../link/protocol';

export type ViewMode = 'Waiting' | 'PieChart' | 'Placeholder' | 'Images';

export interface ViewModeInputs {
  isConnected: boolean;
  isConfigLoaded: boolean;
  operationalModus: OperationalModus;
  uiModus: UiModus;
  hasRealImages: boolean;
}

/** What the content area shows; in the default mode the ui mode has no say. */
export function viewModeOf(inputs: ViewModeInputs): ViewMode {
  if (!inputs.isConnected || !inputs.isConfigLoaded) return 'Waiting';
  if (inputs.operationalModus !== 'Default' && inputs.uiModus === 'PieChart') return 'PieChart';
  if (inputs.operationalModus !== 'Default' && inputs.uiModus === 'Placeholder') return 'Placeholder';
  return inputs.hasRealImages ? 'Images' : 'Waiting';
}

export interface SummaryInputs {
  viewMode: ViewMode;
  operationalModus: OperationalModus;
  overlaysVisible: boolean;
  perspectiveCount: number;
  cycleComplete: boolean;
}

/** Whether the defect summary stands in the content area at all; never in the conveyor mode. */
export function summaryPresent({ viewMode, operationalModus }: SummaryInputs): boolean {
  return (viewMode === 'Waiting' || viewMode === 'Images') && operationalModus !== 'Conveyor';
}

/** Whether the present summary may show badges: the part's result is known (or streams, in the endless mode). */
export function summaryShown(inputs: SummaryInputs): boolean {
  return (
    inputs.overlaysVisible &&
    inputs.perspectiveCount > 0 &&
    (inputs.cycleComplete || inputs.operationalModus === 'Endless')
  );
}

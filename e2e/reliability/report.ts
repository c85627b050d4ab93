// The suite's figures: one row per measure, one column per engine, each cell checked against its bound.
import type { Engine } from './engines.ts';
import { LogTally } from './logTally.ts';

type EngineName = Engine['name'];
type Cell = { value: string; ok: boolean };
type Row = { scenario: string; measure: string; bound: string; cells: Map<EngineName, Cell> };

export const engineNames: EngineName[] = ['terminal-app', 'Chromium'];

export class Report {
  private readonly rows: Row[] = [];
  readonly failures: string[] = [];
  private readonly logs: Map<EngineName, LogTally>;

  /** `secrets`: texts that each engine's log is searched for over the whole run. */
  constructor(secrets: string[]) {
    this.logs = new Map(engineNames.map((name) => [name, new LogTally(secrets)]));
  }

  /** What an engine's page and host logged over the run. */
  log(engine: EngineName): LogTally {
    return this.logs.get(engine)!;
  }

  /** Records a figure; `ok` false makes it a failure that is printed at once and fails the run. */
  figure(engine: EngineName, scenario: string, measure: string, value: string, check: { bound: string; ok: boolean } = { bound: '', ok: true }): void {
    let row = this.rows.find((candidate) => candidate.scenario === scenario && candidate.measure === measure);
    if (!row) {
      row = { scenario, measure, bound: check.bound, cells: new Map() };
      this.rows.push(row);
    }
    row.cells.set(engine, { value, ok: check.ok });
    const line = `[${engine}] ${scenario}: ${measure} = ${value}${check.bound ? ` (bound ${check.bound})` : ''}`;
    console.log(check.ok ? line : `OUT OF BOUNDS ${line}`);
    if (!check.ok) this.failures.push(line);
  }

  /** A scenario that could not run to its end: a failure with its reason. */
  broken(engine: EngineName, scenario: string, error: unknown): void {
    const reason = error instanceof Error ? error.message.split('\n')[0] : String(error);
    this.figure(engine, scenario, 'completed', `no: ${reason}`, { bound: 'yes', ok: false });
  }

  table(): string {
    const lines = [
      `| scenario | measure | bound | ${engineNames.join(' | ')} |`,
      `|---|---|---|${engineNames.map(() => '---').join('|')}|`
    ];
    for (const row of this.rows) {
      const cells = engineNames.map((name) => {
        const cell = row.cells.get(name);
        return cell ? (cell.ok ? cell.value : `**${cell.value}** OUT OF BOUNDS`) : 'n/a';
      });
      lines.push(`| ${row.scenario} | ${row.measure} | ${row.bound} | ${cells.join(' | ')} |`);
    }
    return lines.join('\n');
  }
}

export function percentile(values: number[], fraction: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(fraction * sorted.length) - 1))] ?? NaN;
}

/** The largest and the smallest of `values` (a spread into Math.max overflows the stack for long lists). */
export const largest = (values: number[]): number => values.reduce((most, value) => Math.max(most, value), -Infinity);
export const smallest = (values: number[]): number => values.reduce((least, value) => Math.min(least, value), Infinity);

export const median = (values: number[]): number => percentile(values, 0.5);
export const ms = (value: number): string => `${Math.round(value)} ms`;

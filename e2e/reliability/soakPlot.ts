// The soak's plot: each process's PSS (solid), USS (dashed) and anonymous memory (dotted) over the minutes
// of the run, as an SVG that the soak renders to PNG.
import { largest } from './report.ts';

/** The figures sampled of each process, in MB. */
export type Figures = { pss: number; uss: number; anonymous: number };
export const FIGURES = ['pss', 'uss', 'anonymous'] as const;

/** One sample: minutes since the host started, and per process role its figures. */
export type Sample = { minute: number; byRole: Map<string, Figures> };

const colours = ['#d62728', '#1f77b4', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#17becf'];

export function plotSvg(samples: Sample[], roles: string[]): string {
  const width = 1200;
  const height = 600;
  const pad = { left: 70, right: 240, top: 30, bottom: 50 };
  const maxMinute = Math.max(1, largest(samples.map((sample) => sample.minute)));
  const maxMb = Math.max(1, largest(samples.flatMap((sample) => [...sample.byRole.values()].flatMap((figures) => FIGURES.map((figure) => figures[figure])))));
  const x = (minute: number) => pad.left + (minute / maxMinute) * (width - pad.left - pad.right);
  const y = (mb: number) => height - pad.bottom - (mb / maxMb) * (height - pad.top - pad.bottom);
  const lines = roles.flatMap((role, i) => {
    const colour = colours[i % colours.length];
    const line = (figure: keyof Figures, dash: string) => {
      const points = samples.map((sample) => `${x(sample.minute).toFixed(1)},${y(sample.byRole.get(role)?.[figure] ?? 0).toFixed(1)}`).join(' ');
      return `<polyline fill="none" stroke="${colour}" stroke-width="2"${dash} points="${points}"/>`;
    };
    return [line('pss', ''), line('uss', ' stroke-dasharray="6 4"'), line('anonymous', ' stroke-dasharray="2 3"'), `<text x="${width - pad.right + 15}" y="${pad.top + 20 + i * 22}" fill="${colour}" font-size="15">${role}</text>`];
  });
  const ticks = Array.from({ length: 6 }, (_, i) => {
    const mb = (maxMb * i) / 5;
    const minute = (maxMinute * i) / 5;
    return `<text x="${pad.left - 8}" y="${y(mb) + 5}" text-anchor="end" font-size="13">${mb.toFixed(0)}</text>` +
      `<line x1="${pad.left}" x2="${width - pad.right}" y1="${y(mb)}" y2="${y(mb)}" stroke="#ddd"/>` +
      `<text x="${x(minute)}" y="${height - pad.bottom + 20}" text-anchor="middle" font-size="13">${minute.toFixed(maxMinute < 50 ? 1 : 0)}</text>`;
  });
  const legendY = pad.top + 40 + roles.length * 22;
  const legend = `<line x1="${width - pad.right + 15}" x2="${width - pad.right + 55}" y1="${legendY}" y2="${legendY}" stroke="#333" stroke-width="2"/>` +
    `<text x="${width - pad.right + 62}" y="${legendY + 5}" font-size="14">PSS</text>` +
    `<line x1="${width - pad.right + 15}" x2="${width - pad.right + 55}" y1="${legendY + 22}" y2="${legendY + 22}" stroke="#333" stroke-width="2" stroke-dasharray="6 4"/>` +
    `<text x="${width - pad.right + 62}" y="${legendY + 27}" font-size="14">USS (private)</text>` +
    `<line x1="${width - pad.right + 15}" x2="${width - pad.right + 55}" y1="${legendY + 44}" y2="${legendY + 44}" stroke="#333" stroke-width="2" stroke-dasharray="2 3"/>` +
    `<text x="${width - pad.right + 62}" y="${legendY + 49}" font-size="14">anonymous</text>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" font-family="DejaVu Sans, sans-serif">` +
    `<rect width="100%" height="100%" fill="#fff"/>${ticks.join('')}${lines.join('')}${legend}` +
    `<text x="${pad.left}" y="20" font-size="16">PSS, USS and anonymous memory (MB) of terminal-app's processes over minutes at the line rate</text>` +
    `<text x="${(pad.left + width - pad.right) / 2}" y="${height - 10}" text-anchor="middle" font-size="14">minutes</text></svg>`;
}

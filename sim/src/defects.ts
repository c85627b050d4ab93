import type { Point } from '../../ui/link/protocol.ts';
import { hashText, Random } from './random.ts';
import { views } from './views.ts';

/** Defect classes of the simulated model: the label it reports and the operator's name for it. */
export const defectKinds = {
  scratch: 'Kratzer',
  dent: 'Delle',
  crack: 'Riss',
  discoloration: 'Verfärbung',
  inclusion: 'Einschluss'
} as const;
export type DefectKind = keyof typeof defectKinds;
export const defectKindNames = Object.keys(defectKinds) as DefectKind[];

/** A defect at one of a view's sites; the site and the kind fix its outline and its look. */
export interface DefectSpec {
  kind: DefectKind;
  site: number;
}

interface Shape {
  outline: Point[];
  svg: string;
}

const round = (p: Point): Point => ({ x: Math.round(p.x), y: Math.round(p.y) });

function along(centre: Point, angle: number, t: number, offset: number): Point {
  return {
    x: centre.x + Math.cos(angle) * t - Math.sin(angle) * offset,
    y: centre.y + Math.sin(angle) * t + Math.cos(angle) * offset
  };
}

function ring(centre: Point, count: number, radius: (i: number, angle: number) => number): Point[] {
  const points: Point[] = [];
  for (let i = 0; i < count; i++) {
    const a = (2 * Math.PI * i) / count;
    const r = radius(i, a);
    points.push(round({ x: centre.x + Math.cos(a) * r, y: centre.y + Math.sin(a) * r }));
  }
  return points;
}

const pointsAttr = (points: Point[]): string => points.map((p) => `${Math.round(p.x)},${Math.round(p.y)}`).join(' ');

const shapes: Record<DefectKind, (centre: Point, rng: Random) => Shape> = {
  scratch(centre, rng) {
    const angle = rng.between(0, Math.PI);
    const half = rng.between(110, 180);
    const outline = [along(centre, angle, -half, -12), along(centre, angle, half, -12), along(centre, angle, half, 12), along(centre, angle, -half, 12)].map(round);
    const a = along(centre, angle, -half + 8, 0);
    const b = along(centre, angle, half - 8, 0);
    const shade = (p: Point): Point => ({ x: p.x + 4, y: p.y + 4 });
    return {
      outline,
      svg:
        `<line x1="${shade(a).x}" y1="${shade(a).y}" x2="${shade(b).x}" y2="${shade(b).y}" stroke="#2f3338" stroke-width="3" opacity="0.6"/>` +
        `<line x1="${a.x}" y1="${a.y}" x2="${b.x}" y2="${b.y}" stroke="#f7f9fb" stroke-width="5" stroke-linecap="round" opacity="0.9"/>`
    };
  },
  crack(centre, rng) {
    const angle = rng.between(0, Math.PI);
    const half = rng.between(130, 190);
    const steps = 7;
    const spine: Point[] = [];
    for (let i = 0; i < steps; i++) spine.push(along(centre, angle, -half + (2 * half * i) / (steps - 1), rng.between(-18, 18)));
    const shift = (p: Point, by: number): Point => ({ x: p.x - Math.sin(angle) * by, y: p.y + Math.cos(angle) * by });
    const outline = [...spine.map((p) => shift(p, -14)), ...[...spine].reverse().map((p) => shift(p, 14))].map(round);
    return { outline, svg: `<polyline points="${pointsAttr(spine)}" fill="none" stroke="#121315" stroke-width="6" stroke-linejoin="bevel"/>` };
  },
  dent(centre, rng) {
    const rx = rng.between(60, 100);
    const ry = rx * rng.between(0.6, 0.85);
    const outline = ring(centre, 16, (_i, a) => (rx * ry) / Math.hypot(ry * Math.cos(a), rx * Math.sin(a)));
    return {
      outline,
      svg:
        `<ellipse cx="${centre.x}" cy="${centre.y}" rx="${Math.round(rx)}" ry="${Math.round(ry)}" fill="url(#dent)"/>` +
        `<ellipse cx="${centre.x - rx * 0.15}" cy="${centre.y - ry * 0.2}" rx="${Math.round(rx * 0.8)}" ry="${Math.round(ry * 0.7)}" fill="none" stroke="#ffffff" stroke-width="4" opacity="0.35"/>`
    };
  },
  discoloration(centre, rng) {
    const base = rng.between(100, 150);
    const jitter = Array.from({ length: 14 }, () => rng.between(0.75, 1.1));
    const outline = ring(centre, 14, (i) => base * jitter[i]);
    return { outline, svg: `<polygon points="${pointsAttr(outline)}" fill="#8b5a2b" opacity="0.42" filter="url(#soft)"/>` };
  },
  inclusion(centre, rng) {
    const outline = ring(centre, 10, () => 60);
    let svg = '';
    for (let i = 0; i < 5; i++) {
      svg += `<circle cx="${Math.round(centre.x + rng.between(-35, 35))}" cy="${Math.round(centre.y + rng.between(-35, 35))}" r="${Math.round(rng.between(6, 14))}" fill="#141517"/>`;
    }
    return { outline, svg };
  }
};

/** The outline (design space) and drawing of a defect; the same view, site and kind give the same defect. */
export function defectShape(view: number, defect: DefectSpec): Shape {
  const sites = views[view].sites;
  const centre = sites[defect.site % sites.length];
  return shapes[defect.kind](centre, new Random(hashText(`${view}:${defect.site}:${defect.kind}`)));
}

/** Area of an outline (shoelace formula). */
export function polygonArea(points: readonly Point[]): number {
  let twice = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    twice += a.x * b.y - b.x * a.y;
  }
  return Math.abs(twice) / 2;
}

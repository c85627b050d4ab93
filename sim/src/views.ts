import type { Point } from '../../ui/link/protocol.ts';

/** Pictures are composed in this design space and scaled to the configured camera resolution. */
export const DESIGN_WIDTH = 2448;
export const DESIGN_HEIGHT = 2048;
const CX = DESIGN_WIDTH / 2;
const CY = DESIGN_HEIGHT / 2;

/** Surface finishes of the product variants: light, middle and dark stop of the metal gradient. */
const finishes: ReadonlyArray<readonly [string, string, string]> = [
  ['#dfe3e8', '#a3aab3', '#6c727a'],
  ['#ece5d6', '#b9ae98', '#7a705e'],
  ['#9aa0a8', '#6b7178', '#3f444a']
];

export interface View {
  name: string;
  /** The part's SVG elements for a product variant; `url(#metal)` is that variant's finish. */
  draw(variant: number): string;
  /** Centres of the places on the part's surface where a defect may appear. */
  sites: readonly Point[];
}

function polar(r: number, degrees: number, cy = CY, squash = 1): Point {
  const a = (degrees * Math.PI) / 180;
  return { x: Math.round(CX + r * Math.cos(a)), y: Math.round(cy + r * Math.sin(a) * squash) };
}

function bolts(count: number, r: number, size: number, cy = CY, squash = 1): string {
  let out = '';
  for (let i = 0; i < count; i++) {
    const p = polar(r, (360 / count) * i + 15, cy, squash);
    out += `<ellipse cx="${p.x}" cy="${p.y}" rx="${size}" ry="${size * squash}" fill="#1c1e21" stroke="#c9ced4" stroke-width="8"/>`;
  }
  return out;
}

const flangeTop: View = {
  name: 'flange top',
  draw: (variant) =>
    `<circle cx="${CX}" cy="${CY}" r="830" fill="#2b2e33"/>` +
    `<circle cx="${CX}" cy="${CY}" r="820" fill="url(#metal)" stroke="#50555c" stroke-width="14"/>` +
    `<circle cx="${CX}" cy="${CY}" r="640" fill="none" stroke="#7d838b" stroke-width="6"/>` +
    `<circle cx="${CX}" cy="${CY}" r="380" fill="none" stroke="#8a9098" stroke-width="4"/>` +
    `<circle cx="${CX}" cy="${CY}" r="300" fill="#202225" stroke="#9aa1aa" stroke-width="22"/>` +
    bolts(6 + 2 * variant, 730, 48),
  sites: [0, 45, 90, 135, 180, 225, 270, 315].map((deg, i) => polar(i % 2 === 0 ? 500 : 560, deg + 22))
};

const housingSide: View = {
  name: 'housing side',
  draw: (variant) => {
    let ribs = '';
    const count = 4 + variant;
    for (let i = 1; i <= count; i++) {
      const x = 324 + (1800 / (count + 1)) * i;
      ribs += `<rect x="${x - 14}" y="700" width="28" height="700" rx="10" fill="#00000022" stroke="#ffffff33" stroke-width="3"/>`;
    }
    return (
      `<rect x="300" y="540" width="1848" height="1010" rx="70" fill="#1e2023"/>` +
      `<rect x="324" y="524" width="1800" height="1000" rx="60" fill="url(#metal)" stroke="#50555c" stroke-width="12"/>` +
      `<rect x="324" y="524" width="1800" height="120" rx="60" fill="#ffffff2a"/>` +
      ribs +
      [420, 2028].map((x) => `<circle cx="${x}" cy="1430" r="40" fill="#1c1e21" stroke="#c9ced4" stroke-width="8"/>`).join('')
    );
  },
  sites: [0, 1, 2, 3, 4, 5, 6, 7].map((i) => ({ x: 560 + (i % 4) * 440, y: i < 4 ? 760 : 1260 }))
};

const flangeOblique: View = {
  name: 'flange oblique',
  draw: (variant) =>
    `<ellipse cx="${CX}" cy="1140" rx="860" ry="460" fill="#3a3e44"/>` +
    `<rect x="${CX - 860}" y="980" width="1720" height="160" fill="#3a3e44"/>` +
    `<ellipse cx="${CX}" cy="980" rx="860" ry="460" fill="url(#metal)" stroke="#50555c" stroke-width="12"/>` +
    `<ellipse cx="${CX}" cy="980" rx="660" ry="350" fill="none" stroke="#7d838b" stroke-width="6"/>` +
    `<ellipse cx="${CX}" cy="980" rx="300" ry="160" fill="#1e2023" stroke="#9aa1aa" stroke-width="20"/>` +
    bolts(6 + 2 * variant, 760, 46, 980, 0.53),
  sites: [10, 55, 100, 145, 190, 235, 280, 325].map((deg, i) => polar(i % 2 === 0 ? 470 : 540, deg, 980, 0.53))
};

const housingTop: View = {
  name: 'housing top',
  draw: (variant) =>
    `<rect x="400" y="340" width="1648" height="1400" rx="80" fill="#1e2023"/>` +
    `<rect x="424" y="324" width="1600" height="1400" rx="70" fill="url(#metal)" stroke="#50555c" stroke-width="12"/>` +
    `<rect x="560" y="460" width="560" height="460" rx="60" fill="#26292d" stroke="#8a9098" stroke-width="8"/>` +
    `<rect x="1328" y="1128" width="560" height="460" rx="60" fill="#26292d" stroke="#8a9098" stroke-width="8"/>` +
    [
      [1600, 690],
      [840, 1360]
    ]
      .map(([x, y]) => `<circle cx="${x}" cy="${y}" r="${110 + 20 * variant}" fill="url(#metal)" stroke="#5f656d" stroke-width="10"/>`)
      .join(''),
  sites: [
    { x: 1300, y: 520 },
    { x: 1850, y: 520 },
    { x: 1300, y: 900 },
    { x: 1850, y: 900 },
    { x: 620, y: 1120 },
    { x: 1150, y: 1200 },
    { x: 620, y: 1560 },
    { x: 1150, y: 1560 }
  ]
};

export const views: readonly View[] = [flangeTop, housingSide, flangeOblique, housingTop];

/** The view a camera slot shows: each perspective looks at the part from its own side. */
export function viewFor(perspective: number, index: number): number {
  return (perspective + index) % views.length;
}

export function finishGradient(variant: number): string {
  const [light, middle, dark] = finishes[variant % finishes.length];
  return (
    `<linearGradient id="metal" x1="0" y1="0" x2="1" y2="1">` +
    `<stop offset="0" stop-color="${light}"/><stop offset="0.45" stop-color="${middle}"/>` +
    `<stop offset="0.55" stop-color="${light}"/><stop offset="1" stop-color="${dark}"/></linearGradient>`
  );
}

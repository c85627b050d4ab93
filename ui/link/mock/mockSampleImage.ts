const SIDE = 800;
const FIT = 560;
/** Natural size assumed for an image that reports none (an SVG without intrinsic size). */
const FALLBACK_WIDTH = 192;
const FALLBACK_HEIGHT = 118;

/** Makes the simulated camera picture: the product logo centred on white, as JPEG bytes. */
export type SampleImageMaker = () => Promise<Uint8Array>;

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`Failed to load ${src}`));
    image.src = src;
  });
}

/** Draws "/icons/quorin-logo.svg" on an 800 x 800 white canvas, fitted into 560 x 560, JPEG at 0.95. */
export const drawLogoSample: SampleImageMaker = async () => {
  const logo = await loadImage('/icons/quorin-logo.svg');
  const canvas = document.createElement('canvas');
  canvas.width = SIDE;
  canvas.height = SIDE;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('Failed to get canvas context');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, SIDE, SIDE);
  const width = logo.naturalWidth || FALLBACK_WIDTH;
  const height = logo.naturalHeight || FALLBACK_HEIGHT;
  const scale = Math.min(FIT / width, FIT / height);
  const drawnWidth = width * scale;
  const drawnHeight = height * scale;
  context.drawImage(logo, (SIDE - drawnWidth) / 2, (SIDE - drawnHeight) / 2, drawnWidth, drawnHeight);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.95));
  if (!blob) throw new Error('Failed to encode the sample image');
  return new Uint8Array(await blob.arrayBuffer());
};

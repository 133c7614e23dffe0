// The pictures of a long image drawn by script, each at the box the page laid
// it out in, instead of inside the SVG image. Inlined in the SVG, thirty
// pictures of a megabyte made an address of tens of megabytes that the engine
// took seconds to load and draw; apart, each picture is decoded once, from its
// bytes, and the SVG holds an empty stand-in of the same natural size, which
// lays out exactly as the picture would. A picture whose pixels the page would
// change (see-through, turned, filtered, clipped, overlapped) stays in the SVG.
import { base64ToBytes } from './bytes';
import type { StandIns } from './liftedImages';
import {
  paintsAsItIs,
  pictureClip,
  pictureDestination,
  pictureShowsAsItIs,
  type PaintStyle,
  type PictureClip,
  type PictureStyle,
  type Rect,
  type Sides,
} from './pictureBox';

export interface ApartPicture {
  bitmap: ImageBitmap;
  clip: PictureClip;
  destination: Rect;
}

/** A lifted picture in the laid-out page: its element and its stand-in's number. */
export interface PlacedPicture {
  image: HTMLImageElement;
  index: number;
}

const dataImage = /^data:(image\/[a-z0-9.+-]+);base64,/i;

/** The picture's pixels, or null when it is no raster picture the engine decodes. */
export async function decodePicture(url: string): Promise<ImageBitmap | null> {
  const prefix = dataImage.exec(url);
  // A vector picture is a document of its own: the engine draws it.
  if (!prefix || /svg/i.test(prefix[1]!)) return null;
  try {
    const bytes = base64ToBytes(url.slice(prefix[0].length));
    return await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: prefix[1] }));
  } catch {
    return null;
  }
}

/** The decoded pixels drawn apart at most, in bytes: past them, the engine draws the rest inside the SVG as before. */
export const apartPixelBytes = 512 << 20;
const decodingAtOnce = 4;

type Decoded = Pick<ImageBitmap, 'width' | 'height' | 'close'>;

/**
 * The pictures decoded a few at a time, the same address once. A page of
 * many large photographs would hold gigabytes of pixels at once: once
 * `budget` bytes are decoded, the remaining pictures are left undecoded.
 */
export async function decodePictures<T extends Decoded = ImageBitmap>(
  urls: readonly string[],
  decode: (url: string) => Promise<T | null> = decodePicture as unknown as (url: string) => Promise<T | null>,
  budget: number = apartPixelBytes,
): Promise<(T | null)[]> {
  const distinct = [...new Set(urls)];
  const decoded = new Map<string, T | null>();
  let used = 0;
  let next = 0;
  const worker = async () => {
    while (next < distinct.length) {
      const url = distinct[next++]!;
      if (used >= budget) {
        decoded.set(url, null);
        continue;
      }
      const bitmap = await decode(url);
      if (bitmap) used += bitmap.width * bitmap.height * 4;
      decoded.set(url, bitmap);
    }
  };
  await Promise.all(Array.from({ length: Math.min(decodingAtOnce, distinct.length) }, worker));
  return urls.map((url) => decoded.get(url) ?? null);
}

export function closePictures(bitmaps: readonly (Decoded | null)[]): void {
  for (const bitmap of new Set(bitmaps)) bitmap?.close();
}

/** An empty image of that natural size: lays out as the picture, draws nothing. */
export function emptyPictureUrl(width: number, height: number): string {
  return 'data:image/svg+xml;base64,' + btoa(`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}"/>`);
}

/** The stand-ins' addresses with every decoded picture replaced by its empty one. */
export function withEmptyPictures(lifted: StandIns, bitmaps: readonly (ImageBitmap | null)[]): StandIns {
  return {
    nonce: lifted.nonce,
    urls: lifted.urls.map((url, i) => {
      const bitmap = bitmaps[i];
      return bitmap ? emptyPictureUrl(bitmap.width, bitmap.height) : url;
    }),
  };
}

const sides = (style: CSSStyleDeclaration, name: (side: string) => string): Sides =>
  (['Top', 'Right', 'Bottom', 'Left'] as const).map((side) => parseFloat(style.getPropertyValue(name(side))) || 0) as Sides;

// Boxes that touch share an edge; only an overlap of half a pixel or more counts.
function overlaps(a: DOMRect, b: DOMRect): boolean {
  return Math.min(a.right, b.right) - Math.max(a.left, b.left) >= 0.5 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) >= 0.5;
}

function paintStyle(style: CSSStyleDeclaration): PaintStyle {
  const read = style as unknown as Record<string, string | undefined>;
  const out: Record<string, string | undefined> = {};
  for (const key of [
    'opacity', 'transform', 'translate', 'rotate', 'scale', 'filter', 'backdropFilter', 'webkitBackdropFilter', 'clipPath',
    'webkitClipPath', 'maskImage', 'webkitMaskImage', 'mixBlendMode', 'overflowX', 'overflowY', 'contain', 'position',
    'webkitBoxReflect',
  ]) {
    out[key] = read[key];
  }
  return out as PaintStyle;
}

/**
 * Which of the laid-out pictures are drawn apart, by stand-in number: the
 * decoded ones whose element shows its pixels as they are, inside elements
 * that do too, with no other element's box over theirs. Boxes are in CSS
 * pixels from the top left of `root`.
 */
export function picturesApart(root: HTMLElement, placed: readonly PlacedPicture[], bitmaps: readonly (ImageBitmap | null)[]): Map<number, ApartPicture> {
  const view = root.ownerDocument.defaultView;
  const apart = new Map<number, ApartPicture>();
  if (!view) return apart;
  const seen = new Map<number, number>();
  for (const { index } of placed) seen.set(index, (seen.get(index) ?? 0) + 1);
  const origin = root.getBoundingClientRect();
  const boxes = Array.from(root.querySelectorAll('*'), (element) => ({ element, rect: element.getBoundingClientRect() })).filter(
    ({ rect }) => rect.width > 0 && rect.height > 0,
  );
  const plainUpTo = (element: Element): boolean => {
    for (let at: Element | null = element; at && at !== root; at = at.parentElement) {
      if (!paintsAsItIs(paintStyle(view.getComputedStyle(at)))) return false;
    }
    return true;
  };
  for (const { image, index } of placed) {
    const bitmap = bitmaps[index];
    if (!bitmap || seen.get(index) !== 1) continue;
    // A picture the element chooses from a set, or one not yet laid out at its size, stays with the engine.
    if (image.hasAttribute('srcset') || image.parentElement?.localName === 'picture') continue;
    if (!image.complete) continue;
    const style = view.getComputedStyle(image);
    if (!pictureShowsAsItIs(style as unknown as PictureStyle) || !plainUpTo(image)) continue;
    const rect = image.getBoundingClientRect();
    if (boxes.some(({ element, rect: other }) => element !== image && !element.contains(image) && overlaps(rect, other))) continue;
    const clip = pictureClip(
      { x: rect.left - origin.left, y: rect.top - origin.top, width: rect.width, height: rect.height },
      {
        border: sides(style, (side) => `border-${side.toLowerCase()}-width`),
        padding: sides(style, (side) => `padding-${side.toLowerCase()}`),
        radii: [style.borderTopLeftRadius, style.borderTopRightRadius, style.borderBottomRightRadius, style.borderBottomLeftRadius],
      },
    );
    if (!clip || clip.rect.width <= 0 || clip.rect.height <= 0) continue;
    const destination = pictureDestination(clip.rect, { width: bitmap.width, height: bitmap.height }, style.objectFit, style.objectPosition);
    if (!destination) continue;
    apart.set(index, { bitmap, clip, destination });
  }
  return apart;
}

// The engine lays the page out in the SVG image at one device pixel per CSS
// pixel and snaps a picture's box to whole pixels there; the image is scaled
// only when drawn.
function snapped(rect: Rect, sx: number, sy: number): Rect {
  const x = Math.round(rect.x);
  const y = Math.round(rect.y);
  return { x: x * sx, y: y * sy, width: (Math.round(rect.x + rect.width) - x) * sx, height: (Math.round(rect.y + rect.height) - y) * sy };
}

/** Each picture onto the canvas at its box, at `sx` × `sy` device pixels per CSS pixel. */
export function drawPicturesApart(context: CanvasRenderingContext2D, pictures: Iterable<ApartPicture>, sx: number, sy: number): void {
  for (const { bitmap, clip, destination } of pictures) {
    const { x, y, width: w, height: h } = snapped(clip.rect, sx, sy);
    const [tl, tr, br, bl] = clip.corners.map((r) => ({ x: r.x * sx, y: r.y * sy }));
    context.save();
    context.beginPath();
    context.moveTo(x + tl!.x, y);
    context.lineTo(x + w - tr!.x, y);
    if (tr!.x > 0) context.ellipse(x + w - tr!.x, y + tr!.y, tr!.x, tr!.y, 0, -Math.PI / 2, 0);
    context.lineTo(x + w, y + h - br!.y);
    if (br!.x > 0) context.ellipse(x + w - br!.x, y + h - br!.y, br!.x, br!.y, 0, 0, Math.PI / 2);
    context.lineTo(x + bl!.x, y + h);
    if (bl!.x > 0) context.ellipse(x + bl!.x, y + h - bl!.y, bl!.x, bl!.y, 0, Math.PI / 2, Math.PI);
    context.lineTo(x, y + tl!.y);
    if (tl!.x > 0) context.ellipse(x + tl!.x, y + tl!.y, tl!.x, tl!.y, 0, Math.PI, (3 * Math.PI) / 2);
    context.closePath();
    context.clip();
    const to = snapped(destination, sx, sy);
    context.drawImage(bitmap, to.x, to.y, to.width, to.height);
    context.restore();
  }
}

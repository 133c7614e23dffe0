// The long-image export: HTML drawn through an SVG image. The sanitised body
// sits in a foreignObject of the export width and the measured height; the
// image is painted onto a canvas at a pixel scale and read back as PNG. An
// SVG used as an image loads nothing from outside, so web images stay out.
// Inlined pictures are drawn onto the canvas apart, at their laid-out boxes,
// where nothing on the page changes their pixels (picturesApart.ts).
import { sanitizeHtml } from './sanitize';
import { loadedOrLater } from './frameLoad';
import { liftDataImages, restoreDataImages, restoreEncodedDataImages, standInNumber, type StandIns } from './liftedImages';
import { closePictures, decodePictures, drawPicturesApart, picturesApart, withEmptyPictures, type ApartPicture, type PlacedPicture } from './picturesApart';
import type { RgbaPixels } from '../../host/files';

export interface RasterizeOptions {
  /** CSS pixels; rounded, at least 1. */
  width?: number;
  /** CSS pixels on every side; rounded, at least 0. */
  padding?: number;
  /** Device pixels per CSS pixel, within 1..3. */
  scale?: number;
  background?: string;
}

export interface RasterizeSettings {
  width: number;
  padding: number;
  scale: number;
  background: string;
}

export const defaultRasterize: Readonly<RasterizeSettings> = Object.freeze({
  width: 677,
  padding: 24,
  scale: 2,
  background: '#ffffff',
});

export const rasterizeMessages = Object.freeze({
  empty: '正文是空的，没什么可导出',
  undecodable: '光栅化失败：SVG 无法解码',
  noContext: '拿不到 2D 画布',
  tainted: '导出失败：正文里有浏览器不允许读取的外部内容',
  unmeasured: '导出失败：正文太大，排版没能在时限内完成',
});

/** The image the engine would not hold even at one device pixel per CSS pixel. */
export function tooLongMessage(width: number, height: number): string {
  return `正文太长，一张图放不下（${width} × ${height} 像素超出了浏览器画布的上限）。请分段导出，或改用「整篇 PDF」`;
}

function finite(value: number | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export function normalizeRasterizeOptions(options: RasterizeOptions = {}): RasterizeSettings {
  return {
    width: finite(options.width) ? Math.max(1, Math.round(options.width)) : defaultRasterize.width,
    padding: finite(options.padding) ? Math.max(0, Math.round(options.padding)) : defaultRasterize.padding,
    scale: finite(options.scale) ? Math.min(3, Math.max(1, options.scale)) : defaultRasterize.scale,
    background: typeof options.background === 'string' && options.background !== '' ? options.background : defaultRasterize.background,
  };
}

function xmlAttribute(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
}

function side(value: number): number {
  return Number.isFinite(value) ? Math.max(1, Math.round(value)) : 1;
}

/** `html` must already be well-formed XHTML (see `sanitizeHtml`). */
export function svgForeignObject(
  html: string,
  width: number = defaultRasterize.width,
  height: number = 1,
  padding: number = defaultRasterize.padding,
  background: string = defaultRasterize.background,
): string {
  const w = side(width);
  const h = side(height);
  const p = Number.isFinite(padding) ? Math.max(0, Math.round(padding)) : 0;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">` +
    `<rect x="0" y="0" width="100%" height="100%" fill="${xmlAttribute(background)}"/>` +
    `<foreignObject x="0" y="0" width="100%" height="100%">` +
    `<div xmlns="http://www.w3.org/1999/xhtml" style="padding:${p}px;">${html}</div>` +
    `</foreignObject></svg>`
  );
}

export interface BuiltSvg {
  clean: string;
  /** Empty when nothing is left after sanitising. */
  svg: string;
}

export function buildSvg(html: string, height: number, options: RasterizeOptions = {}): BuiltSvg {
  const { width, padding, background } = normalizeRasterizeOptions(options);
  const clean = sanitizeHtml(html);
  if (clean === '') return { clean, svg: '' };
  return { clean, svg: svgForeignObject(clean, width, height, padding, background) };
}

// A data address, not a blob one: a blob address would spare the escaping, but in WebKitGTK an SVG image drawn from
// one taints the canvas, which then cannot be read back; from a data address on the app's own page it does not
// (both measured).
export function svgDataUrl(svg: string): string {
  return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
}

// A page of tens of megabytes (pictures inlined) takes seconds to lay out;
// measured before its load, it would come out one pixel high.
export const measureLoadLimitMs = 60000;

/**
 * The same tree written as HTML, for a frame whose document is parsed as
 * HTML: there a style element's text is taken as it stands, so the XML
 * escapes in it ("&gt;" in "a > b") would break the rule. Text that does not
 * parse as XHTML goes in unchanged.
 */
export function xhtmlAsHtml(xhtml: string): string {
  const parsed = new DOMParser().parseFromString(
    `<div xmlns="http://www.w3.org/1999/xhtml">${xhtml}</div>`,
    'application/xhtml+xml',
  );
  const root = parsed.documentElement;
  if (root.getElementsByTagName('parsererror').length > 0 || root.localName !== 'div') return xhtml;
  const holder = document.implementation.createHTMLDocument('').createElement('div');
  for (const node of Array.from(root.childNodes)) holder.append(holder.ownerDocument.importNode(node, true));
  return holder.innerHTML;
}


/**
 * The height the content takes at the export width, padding included, in CSS
 * pixels. It is laid out in a frame of its own, with the engine's default
 * styles as inside the image: the application's style sheet (which takes the
 * margins off headings and paragraphs) would measure it shorter than it
 * draws and cut the image off. Like the image, the frame loads no image from
 * outside; it waits for the inlined ones, which take their height only once
 * decoded. A frame that has not loaded within the limit is a failure, never a
 * guessed height.
 */
export async function measureHtmlHeight(html: string, width: number, padding: number, lifted?: StandIns): Promise<number> {
  return (await measureHtmlLayout(html, width, padding, lifted, () => null)).height;
}

/**
 * `measureHtmlHeight`, and what `inspect` reads of the laid-out page (boxes
 * in CSS pixels from the top left of `root`) before the frame goes.
 */
export async function measureHtmlLayout<T>(
  html: string,
  width: number,
  padding: number,
  lifted: StandIns | undefined,
  inspect: (root: HTMLElement, placed: PlacedPicture[]) => T,
): Promise<{ height: number; found: T }> {
  const w = side(width);
  const p = Number.isFinite(padding) ? Math.max(0, Math.round(padding)) : 0;
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.setAttribute('aria-hidden', 'true');
  frame.setAttribute('style', `position:fixed;left:-100000px;top:0;width:${w}px;height:1px;border:0;visibility:hidden;`);
  document.body.appendChild(frame);
  try {
    const loaded = loadedOrLater(frame, measureLoadLimitMs);
    frame.srcdoc =
      '<!doctype html><html><head><meta charset="utf-8">' +
      '<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; img-src data: blob:; style-src \'unsafe-inline\'">' +
      '</head><body style="margin:0">' +
      `<div id="measure" style="width:${w}px;padding:${p}px;box-sizing:border-box;">${xhtmlAsHtml(html)}</div>` +
      '</body></html>';
    const started = Date.now();
    const box = (await loaded) ? frame.contentDocument?.getElementById('measure') : null;
    if (!box) throw new Error(rasterizeMessages.unmeasured);
    const placed = lifted ? putBackPictures(box, lifted) : [];
    if (!(await allComplete(placed, measureLoadLimitMs - (Date.now() - started)))) throw new Error(rasterizeMessages.unmeasured);
    return { height: Math.max(1, Math.ceil(box.scrollHeight)), found: inspect(box, placed) };
  } finally {
    frame.remove();
  }
}

// The lifted pictures go straight into the measuring frame's image elements,
// with no parse of their text.
function putBackPictures(box: HTMLElement, lifted: StandIns): PlacedPicture[] {
  const placed: PlacedPicture[] = [];
  for (const image of Array.from(box.querySelectorAll('img'))) {
    const src = image.getAttribute('src') ?? '';
    const index = standInNumber(src, lifted);
    if (index !== null) {
      image.src = lifted.urls[index]!;
      placed.push({ image, index });
      continue;
    }
    const real = restoreDataImages(src, lifted);
    if (real === src) continue;
    image.src = real;
    placed.push({ image, index: -1 });
  }
  return placed;
}

// The height is read once each picture has loaded or failed, within what is
// left of the limit. The frame runs no script, so no load event reaches a
// listener: the parent asks each image whether it is done.
function allComplete(placed: readonly PlacedPicture[], ms: number): Promise<boolean> {
  const deadline = Date.now() + Math.max(0, ms);
  return new Promise<boolean>((resolve) => {
    const look = () => {
      if (placed.every(({ image }) => image.complete)) resolve(true);
      else if (Date.now() >= deadline) resolve(false);
      else setTimeout(look, 20);
    };
    look();
  });
}

export function loadImageElement(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(rasterizeMessages.undecodable));
    image.src = url;
  });
}

/** The scale first asked for, then lower ones down to 1, for an engine that refuses a canvas that large. */
export function fallbackScales(scale: number): number[] {
  const scales = [scale];
  const half = (scale + 1) / 2;
  if (half < scale && half > 1) scales.push(half);
  if (scale > 1) scales.push(1);
  return scales;
}

// An engine that will not hold a canvas this large keeps no pixels for it: it
// draws nothing and reads back "data:,". One opaque pixel tells before any
// drawing.
function hasPixels(context: CanvasRenderingContext2D): boolean {
  try {
    context.fillStyle = '#000000';
    context.fillRect(0, 0, 1, 1);
    return context.getImageData(0, 0, 1, 1).data[3] === 255;
  } catch {
    return false;
  }
}

type Encode<T> = (canvas: HTMLCanvasElement, context: CanvasRenderingContext2D) => T | null;

// What one canvas gives, or null when the engine would not hold a canvas that large.
function paint<T>(image: HTMLImageElement, scale: number, background: string, apart: Iterable<ApartPicture>, encode: Encode<T>): T | null {
  const canvas = document.createElement('canvas');
  canvas.width = side(image.width * scale);
  canvas.height = side(image.height * scale);
  try {
    const context = canvas.getContext('2d');
    if (!context) throw new Error(rasterizeMessages.noContext);
    if (!hasPixels(context)) return null;
    context.fillStyle = background;
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    drawPicturesApart(context, apart, canvas.width / image.width, canvas.height / image.height);
    try {
      return encode(canvas, context);
    } catch {
      throw new Error(rasterizeMessages.tainted);
    }
  } finally {
    // The pixels of a refused or finished canvas go at once, before the next try.
    canvas.width = 0;
    canvas.height = 0;
  }
}

// Style elements draw nothing: a body that is only the theme's rules is empty.
// The sanitiser's XHTML writes tag names in lower case and closes every
// element; one scan from each "<style" to its end, no pattern that retries.
function withoutStyleElements(xhtml: string): string {
  const open = /<style[\s>/]/g;
  let out = '';
  let kept = 0;
  for (let m = open.exec(xhtml); m !== null; m = open.exec(xhtml)) {
    const tagEnd = xhtml.indexOf('>', m.index);
    const close = xhtml.indexOf('</style>', m.index);
    const end = tagEnd > 0 && xhtml[tagEnd - 1] === '/' ? tagEnd + 1 : close === -1 ? xhtml.length : close + '</style>'.length;
    out += xhtml.slice(kept, m.index);
    kept = end;
    open.lastIndex = end;
  }
  return out + xhtml.slice(kept);
}

/** Nothing left to draw: only white space once the style elements are gone. */
export function drawsNothing(xhtml: string): boolean {
  return withoutStyleElements(xhtml).trim() === '';
}

interface PreparedPage {
  /** The SVG image of the page, the pictures drawn apart left empty in it. */
  image: HTMLImageElement;
  apart: Map<number, ApartPicture>;
}

async function preparedPage<T>(html: string, settings: RasterizeSettings, use: (page: PreparedPage) => T): Promise<T> {
  const lifted = liftDataImages(html);
  // Decoded while the page is sanitised and laid out.
  const decoding = decodePictures(lifted.urls);
  try {
    const light = sanitizeHtml(lifted.html);
    if (drawsNothing(light)) throw new Error(rasterizeMessages.empty);
    const bitmaps = await decoding;
    // Laid out with empty pictures of the same sizes, the SVG as well: those drawn apart stay empty in it.
    const empty = withEmptyPictures(lifted, bitmaps);
    const { height, found: apart } = await measureHtmlLayout(light, settings.width, settings.padding, empty, (root, placed) =>
      picturesApart(root, placed, bitmaps),
    );
    const inImage: StandIns = { nonce: lifted.nonce, urls: lifted.urls.map((url, i) => (apart.has(i) ? empty.urls[i]! : url)) };
    // The pictures join the address already escaped: escaping their megabytes took seconds.
    const svgUrl = restoreEncodedDataImages(
      svgDataUrl(svgForeignObject(light, settings.width, height, settings.padding, settings.background)),
      inImage,
    );
    const image = await loadImageElement(svgUrl).catch(() => {
      throw new Error(rasterizeMessages.undecodable);
    });
    return use({ image, apart });
  } finally {
    closePictures(await decoding);
  }
}

async function rasterizeWith<T>(html: string, options: RasterizeOptions, encode: Encode<T>): Promise<T> {
  const settings = normalizeRasterizeOptions(options);
  return preparedPage(html, settings, ({ image, apart }) => {
    for (const scale of fallbackScales(settings.scale)) {
      const result = paint(image, scale, settings.background, apart.values(), encode);
      if (result !== null) return result;
    }
    throw new Error(tooLongMessage(side(image.width), side(image.height)));
  });
}

/** How many of the page's pictures the long image draws apart from its SVG image. */
export function picturesDrawnApart(html: string, options: RasterizeOptions = {}): Promise<number> {
  return preparedPage(html, normalizeRasterizeOptions(options), ({ apart }) => apart.size);
}

const dataUrlOf: Encode<string> = (canvas) => {
  const url = canvas.toDataURL('image/png');
  return url.startsWith('data:image/png') ? url : null;
};

// The pixels as they are: the host encodes them (on several threads, far
// faster than the engine's encoder), and they never become text in script.
const pixelsOf: Encode<RgbaPixels> = (canvas, context) => {
  const data = context.getImageData(0, 0, canvas.width, canvas.height);
  return { width: data.width, height: data.height, rgba: data.data };
};

/** A PNG data URL of the whole body in one image. */
export function rasterizeHtml(html: string, options: RasterizeOptions = {}): Promise<string> {
  return rasterizeWith(html, options, dataUrlOf);
}

/** The same image as its pixels, for saving as PNG. */
export function rasterizeHtmlToPixels(html: string, options: RasterizeOptions = {}): Promise<RgbaPixels> {
  return rasterizeWith(html, options, pixelsOf);
}

// The work that follows the document text but must stay off the typing path:
// the writing preview (rendered and adapted for the platform, code coloured
// in the writer's theme), the word count and, in publish mode, the canvas
// body (the text's blocks rendered and cleaned for the platform). The
// preview's copy of the HTML gets its local pictures' loadable addresses here
// too, so no scan of the document's HTML runs on the page's thread. Runs in
// the conversion worker, or on the page where no worker can start.
import { parseBlocks, serializeBlocks } from '../blocks';
import { countWords, type WordCount } from '../convert/renderer';
import { renderMarkdown } from '../convert/renderer';
import { filterForPlatform } from '../convert/filter';
import { defaultHighlightThemeId } from '../convert/highlightThemes';
import { getPlatformAdapter } from '../convert/platforms';
import { assetAddress, rewriteLocalImages } from './localImages';
import { previewPlan, type PreviewPlan } from './previewPlan';

/** Where the preview finds the document's local pictures. */
export interface PreviewPictures {
  /** The document's folder, against which relative addresses are read; null without one. */
  folder: string | null;
  /** The host's asset address of the empty path; null where there is no host (paths stay as written). */
  assetBase: string | null;
}

export const noPreviewPictures: PreviewPictures = Object.freeze({ folder: null, assetBase: null });

/** Everything a conversion depends on besides the text. */
export interface ConversionSettings {
  platformId: string;
  /** Whether the canvas body is wanted (publish mode). */
  canvas: boolean;
  /** The code-highlight theme whose colours converted code carries. */
  highlightThemeId?: string;
  pictures?: PreviewPictures;
}

export interface ConversionJob extends ConversionSettings {
  doc: string;
}

export interface Conversion {
  /** The converted HTML as delivered (pictures as written); empty when rendering or converting throws. */
  html: string;
  /** The preview's copy, local pictures at loadable addresses; null when it is `html` itself. */
  previewHtml?: string | null;
  /** Where the preview's page cuts the preview's copy; absent where the page cuts it itself. */
  previewPlan?: PreviewPlan;
  words: WordCount;
  /** The canvas body, or null when it was not asked for. */
  canvasHtml: string | null;
}

/** A finished writing conversion with what it was made of. */
export interface MadeConversion {
  html: string;
  source: string;
  platformId: string;
  highlightThemeId?: string;
}

/**
 * Whether a delivery may take the conversion as it is: only when it is of
 * this text, for this platform, in this theme. The conversion follows a
 * change of any of them after a pause (seconds for a long text), and inside
 * it a copy or an export would otherwise carry the look the writer has just
 * left.
 */
export function conversionFits(made: MadeConversion | undefined, doc: string, platformId: string, highlightThemeId: string): made is MadeConversion {
  return made !== undefined && made.source === doc && made.platformId === platformId && made.highlightThemeId === highlightThemeId;
}

function orEmpty(make: () => string): string {
  try {
    return make();
  } catch {
    return '';
  }
}

/** The platform's HTML of the text, code in the given theme; empty when converting throws. */
export function convertedHtml(doc: string, platformId: string, highlightThemeId: string = defaultHighlightThemeId): string {
  return orEmpty(() => getPlatformAdapter(platformId).adapt(renderMarkdown(doc), highlightThemeId));
}

/** The canvas body: the text's blocks rendered and filtered for the platform, without inline styles. */
export function canvasBodyOf(doc: string, platformId: string): string {
  return orEmpty(() => filterForPlatform(renderMarkdown(serializeBlocks(parseBlocks(doc))), platformId));
}

/** The HTML with every local picture at the address the host serves it under. */
export function previewPictures(html: string, pictures: PreviewPictures): string {
  const { assetBase } = pictures;
  return rewriteLocalImages(html, assetBase === null ? (path) => path : (path) => assetAddress(assetBase, path), pictures.folder);
}

export function convertDocument({ doc, platformId, canvas, highlightThemeId, pictures = noPreviewPictures }: ConversionJob): Conversion {
  const html = convertedHtml(doc, platformId, highlightThemeId);
  const shown = previewPictures(html, pictures);
  return {
    html,
    previewHtml: shown === html ? null : shown,
    previewPlan: previewPlan(shown),
    words: countWords(doc),
    canvasHtml: canvas ? canvasBodyOf(doc, platformId) : null,
  };
}

// The work that follows the document text but must stay off the typing path:
// the writing preview (rendered and adapted for the platform), the word count
// and, in publish mode, the canvas body (the text's blocks rendered and
// cleaned for the platform). Runs in the conversion worker, or on the page
// where no worker can start.
import { parseBlocks, serializeBlocks } from '../blocks';
import { countWords, type WordCount } from '../convert/renderer';
import { renderMarkdown } from '../convert/renderer';
import { filterForPlatform } from '../convert/filter';
import { getPlatformAdapter } from '../convert/platforms';

export interface ConversionJob {
  doc: string;
  platformId: string;
  /** Whether the canvas body is wanted (publish mode). */
  canvas: boolean;
}

export interface Conversion {
  /** The preview's HTML; empty when rendering or converting throws. */
  html: string;
  words: WordCount;
  /** The canvas body, or null when it was not asked for. */
  canvasHtml: string | null;
}

export interface ConversionRequest extends ConversionJob {
  id: number;
}

export interface ConversionAnswer extends Conversion {
  id: number;
}

function orEmpty(make: () => string): string {
  try {
    return make();
  } catch {
    return '';
  }
}

export function convertDocument({ doc, platformId, canvas }: ConversionJob): Conversion {
  return {
    html: orEmpty(() => getPlatformAdapter(platformId).adapt(renderMarkdown(doc))),
    words: countWords(doc),
    canvasHtml: canvas ? orEmpty(() => filterForPlatform(renderMarkdown(serializeBlocks(parseBlocks(doc))), platformId)) : null,
  };
}

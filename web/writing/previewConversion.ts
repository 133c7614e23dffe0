// The conversion behind the writing preview: the document rendered and
// adapted for the platform, or the empty text when either step throws. Runs
// in the preview worker, or on the page where no worker can start.
import { renderMarkdown } from '../convert/renderer';
import { getPlatformAdapter } from '../convert/platforms';

export interface PreviewRequest {
  id: number;
  doc: string;
  platformId: string;
}

export interface PreviewAnswer {
  id: number;
  html: string;
}

export function convertForPreview(doc: string, platformId: string): string {
  try {
    return getPlatformAdapter(platformId).adapt(renderMarkdown(doc));
  } catch {
    return '';
  }
}

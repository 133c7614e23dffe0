// The preview's conversion off the page's thread: a long render (a 1 MB
// document, fences whose language is guessed) never holds up typing.
import { convertForPreview, type PreviewAnswer, type PreviewRequest } from './previewConversion';

const scope = self as unknown as { onmessage: ((event: MessageEvent<PreviewRequest>) => void) | null; postMessage(answer: PreviewAnswer): void };

scope.onmessage = (event) => {
  const { id, doc, platformId } = event.data;
  scope.postMessage({ id, html: convertForPreview(doc, platformId) });
};

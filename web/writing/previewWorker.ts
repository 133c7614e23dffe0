// The document's conversions off the page's thread: a long render (a 1 MB
// document, fences whose language is guessed) never holds up typing.
import { convertDocument, type ConversionAnswer, type ConversionRequest } from './previewConversion';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ConversionRequest>) => void) | null;
  postMessage(answer: ConversionAnswer): void;
};

scope.onmessage = (event) => {
  const { id, ...job } = event.data;
  scope.postMessage({ id, ...convertDocument(job) });
};

// The document's conversions off the page's thread: a long render (a 1 MB
// document, fences whose language is guessed) never holds up typing.
import { convertDocument, type ConversionAnswer, type ConversionRequest } from './previewConversion';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ConversionRequest>) => void) | null;
  postMessage(answer: ConversionAnswer, transfer: Transferable[]): void;
};

scope.onmessage = (event) => {
  const { id, ...job } = event.data;
  const answer = { id, ...convertDocument(job) };
  // The preview's cuts are handed over, not copied.
  scope.postMessage(answer, answer.previewPlan ? [answer.previewPlan.ends.buffer] : []);
};

// The document's conversions off the page's thread: a long render (a 1 MB
// document, fences whose language is guessed) never holds up typing.
import { workerEnd, type ConversionAnswer, type ConversionRequest } from './conversionWire';
import { convertDocument } from './previewConversion';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ConversionRequest>) => void) | null;
  postMessage(answer: ConversionAnswer, transfer: Transferable[]): void;
};
const wire = workerEnd();

scope.onmessage = (event) => {
  const { id, job } = wire.request(event.data);
  const answer = wire.answer(id, convertDocument(job));
  // The preview's cuts are handed over, not copied.
  scope.postMessage(answer, answer.previewPlan ? [answer.previewPlan.ends.buffer] : []);
};

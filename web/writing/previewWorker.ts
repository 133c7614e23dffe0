// The document's conversions off the page's thread: a long render (a 1 MB
// document, fences whose language is guessed) never holds up typing.
import { workerEnd, type ConversionAnswer, type ConversionRequest, type TextPiece } from './conversionWire';
import { convertDocument } from './previewConversion';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ConversionRequest>) => void) | null;
  postMessage(answer: ConversionAnswer | TextPiece, transfer: Transferable[]): void;
};
// Long new text goes ahead of its answer in pieces, each a message of its own.
const wire = workerEnd((piece) => scope.postMessage(piece, []));

scope.onmessage = (event) => {
  const { id, job } = wire.request(event.data);
  const answer = wire.answer(id, convertDocument(job));
  // The preview's cuts are handed over, not copied.
  scope.postMessage(answer, answer.previewPlan ? [answer.previewPlan.ends.buffer] : []);
};

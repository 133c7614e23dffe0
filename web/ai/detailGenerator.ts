// One chat completion that turns a sentence into a product detail. The reply
// is parsed once, after the stream has ended; the pieces only feed progress.
import type { ProductDetail } from '../publish/detail';
import type { LlmConfig } from './aiSettings';
import { streamChat } from './chatClient';
import { detailMessages, parseDetailReply } from './detailReply';
import { llmFailure, type LlmResult } from './llmResult';

export const blankSentenceMessage = '先写一句要生成什么';

export interface GenerateDetailOptions {
  signal?: AbortSignal;
  onToken?: (piece: string) => void;
}

/** The client's 120 s limit applies; a failed chat comes back as the client gave it. */
export async function generateDetail(settings: LlmConfig, sentence: string, options: GenerateDetailOptions = {}): Promise<LlmResult<ProductDetail>> {
  if (sentence.trim() === '') return llmFailure('parse', blankSentenceMessage);
  const reply = await streamChat(settings, detailMessages(sentence), { signal: options.signal, onToken: options.onToken });
  if (!reply.ok) return reply;
  const parsed = parseDetailReply(reply.data.content);
  return parsed.ok ? { ok: true, data: parsed.detail } : llmFailure('parse', parsed.message);
}

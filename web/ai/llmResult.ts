// What the chat client hands back: never a thrown error, always a result whose
// failure message can be shown to the user as it stands.

export type LlmFailureKind = 'no-model' | 'no-key' | 'parse' | 'auth' | 'http' | 'empty' | 'timeout' | 'network';

export interface LlmFailure {
  ok: false;
  kind: LlmFailureKind;
  message: string;
}

export type LlmResult<T> = { ok: true; data: T } | LlmFailure;

export interface ChatMessage {
  role: 'system' | 'user';
  content: string;
}

export interface ChatReply {
  /** Every piece joined in order, not trimmed. */
  content: string;
  /** The model the endpoint named last, else the configured one. */
  model: string;
  elapsed_ms: number;
}

export interface ProbeData {
  models: { id: string }[];
}

export function llmFailure(kind: LlmFailureKind, message: string): LlmFailure {
  return { ok: false, kind, message };
}

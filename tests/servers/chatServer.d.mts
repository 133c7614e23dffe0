export type Chunk = string | Uint8Array | { delayMs: number };

export interface ChatPlan {
  status?: number;
  contentType?: string;
  chunks?: Chunk[];
  /** Drop the connection after the chunks, without ending the body. */
  cut?: boolean;
  /** Reset the connection (TCP RST) after the chunks. */
  reset?: boolean;
  cutAfterMs?: number;
  /** Never end the body. */
  stall?: boolean;
  /** Answer whatever key came. */
  anyKey?: boolean;
}

export interface LoggedRequest {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  /** The whole answer was handed to the connection. */
  finished: boolean;
  /** The connection closed before the answer was complete. */
  cutByClient: boolean;
}

export interface ChatServer {
  port: number;
  key: string;
  origin: string;
  url: string;
  requests: LoggedRequest[];
  script(...plans: ChatPlan[]): void;
  setDefault(plan: ChatPlan): void;
  chats(): LoggedRequest[];
  close(): Promise<void>;
}

export function sseData(object: unknown): string;
export function deltaEvent(content: string, model?: string): string;
export function streamedReply(pieces: string[], options?: { model?: string; delayMs?: number }): ChatPlan;
/** `host` is a loopback address (127.0.0.1 unless given); `crossOrigin` false answers without CORS headers. */
export function startChatServer(options?: { key?: string; models?: string[]; host?: string; crossOrigin?: boolean }): Promise<ChatServer>;

export interface LinkRequest {
  method: string;
  path: string;
  key: string | null;
  body: { title?: string; html?: string } | null;
  /** The connection closed before an answer was written. */
  closedEarly: boolean;
}

export interface LinkServer {
  port: number;
  key: string;
  url: string;
  requests: LinkRequest[];
  script(...next: ('ok' | 'stall' | number)[]): void;
  close(): Promise<void>;
}

export function startLinkServer(options?: { key?: string; host?: string }): Promise<LinkServer>;

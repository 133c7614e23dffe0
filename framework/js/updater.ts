// The framework's update service: look for a newer version, then download,
// verify and install it with progress.
import { Channel, Resource, invoke, unregisterCallback } from './core';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: Record<string, unknown>;
}

/** An offered update; the host keeps what it needs to install it under `rid`. */
export class Update extends Resource {
  readonly available = true;
  readonly currentVersion: string;
  readonly version: string;
  readonly date?: string;
  readonly body?: string;
  readonly rawJson: Record<string, unknown>;

  constructor(metadata: UpdateMetadata) {
    super(metadata.rid);
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date ?? undefined;
    this.body = metadata.body ?? undefined;
    this.rawJson = metadata.rawJson;
  }

  /** Resolves once the update is installed; the events report the download. */
  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    const channel = new Channel<DownloadEvent>();
    if (onEvent) channel.onmessage = onEvent;
    try {
      await invoke('plugin:updater|download_and_install', { onEvent: channel, rid: this.rid });
    } finally {
      unregisterCallback(channel.id);
    }
  }
}

/** The offered update, or null when the running version is the newest. */
export async function check(): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>('plugin:updater|check', {});
  return metadata ? new Update(metadata) : null;
}

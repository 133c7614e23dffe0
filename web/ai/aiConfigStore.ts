// The one stored object of the AI settings ("velmora-ai-config"). Several
// writers share it (pipeline, chat, share link), so every change reads the
// object afresh, changes only its own members and writes the whole back.
import { storageGetJson, storageKeys, storageSetJson } from '../host/storage';

export type StoredAiConfig = Record<string, unknown>;

export function asRecord(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** The stored object; anything that is not a JSON object reads as an empty one. */
export function readStoredAiConfig(): StoredAiConfig {
  return { ...asRecord(storageGetJson<unknown>(storageKeys.velmoraAiConfig, {})) };
}

/**
 * Reads the object, lets `change` edit a copy and writes it back in the same
 * step; a refused write reaches the storage layer's failure listener.
 */
export function updateStoredAiConfig(change: (config: StoredAiConfig) => void): boolean {
  const config = readStoredAiConfig();
  change(config);
  return storageSetJson(storageKeys.velmoraAiConfig, config);
}

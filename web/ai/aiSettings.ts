// The user's AI settings: the image pipeline's folder and Python, and the chat
// endpoint (address, model, temperature, output limit). All of it is one
// stored object; the chat key is not part of it (see llmKey.ts). Readers read
// storage afresh on every call and coerce what they find; savers normalise
// and change only their own members.
import { asRecord, readStoredAiConfig, updateStoredAiConfig } from './aiConfigStore';
import { currentLlmKey, heldLegacyKey, storeLlmKey } from './llmKey';

export interface PipelineConfig {
  /** The folder that holds pipeline.py; empty: the host finds one. */
  pipelineRoot: string;
  /** The Python program; empty: the host detects one. */
  python: string;
}

export interface LlmConfig {
  baseUrl: string;
  /** The key in memory; never part of the stored object. */
  apiKey: string;
  model: string;
  temperature: number;
  maxTokens: number;
}

/** The stored object's shape; members of other writers (`link`, anything newer) pass through. */
export interface AiConfig {
  pipelineRoot?: string;
  python?: string;
  llm?: { baseUrl: string; model: string; temperature: number | null; maxTokens: number | null };
  link?: unknown;
  [member: string]: unknown;
}

export const defaultLlmConfig: Readonly<LlmConfig> = Object.freeze({
  baseUrl: 'http://127.0.0.1:18900/v1',
  apiKey: '',
  model: 'auto',
  temperature: 0.7,
  maxTokens: 2048,
});

export const temperatureRange = { min: 0, max: 2 } as const;
export const maxTokensRange = { min: 1, max: 32768 } as const;

/** Surrounding white space and every trailing "/" removed. */
export function trimBaseUrl(url: string): string {
  return url.trim().replace(/\/+$/, '');
}

export function readPipelineConfig(): PipelineConfig {
  const config = readStoredAiConfig();
  return {
    pipelineRoot: typeof config.pipelineRoot === 'string' ? config.pipelineRoot : '',
    python: typeof config.python === 'string' ? config.python : '',
  };
}

export function savePipelineConfig(next: PipelineConfig): void {
  updateStoredAiConfig((config) => {
    config.pipelineRoot = next.pipelineRoot.trim();
    config.python = next.python.trim();
  });
}

function clamped(value: unknown, range: { min: number; max: number }, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(range.max, Math.max(range.min, value));
}

export function readLlmConfig(): LlmConfig {
  const llm = asRecord(readStoredAiConfig().llm);
  return {
    baseUrl: typeof llm.baseUrl === 'string' ? llm.baseUrl : defaultLlmConfig.baseUrl,
    apiKey: currentLlmKey(),
    model: typeof llm.model === 'string' ? llm.model : defaultLlmConfig.model,
    temperature: clamped(llm.temperature, temperatureRange, defaultLlmConfig.temperature),
    maxTokens: clamped(llm.maxTokens, maxTokensRange, defaultLlmConfig.maxTokens),
  };
}

// Rounded half upward (512.5 -> 513, -0.5 -> 0); a value that is not finite
// stays as it is and is written as null by JSON.
function roundHalfUp(value: number): number {
  return Number.isFinite(value) ? Math.floor(value + 0.5) : value;
}

/** Writes the settings without the key, then hands the key to the credential store (not awaited). */
export function saveLlmConfig(next: LlmConfig): void {
  const key = next.apiKey.trim();
  updateStoredAiConfig((config) => {
    const legacy = key === '' ? {} : heldLegacyKey(asRecord(config.llm));
    config.llm = {
      baseUrl: trimBaseUrl(next.baseUrl),
      model: next.model.trim(),
      temperature: next.temperature,
      maxTokens: roundHalfUp(next.maxTokens),
      ...legacy,
    };
  });
  void storeLlmKey(key);
}

export function clearLlmKey(): void {
  saveLlmConfig({ ...readLlmConfig(), apiKey: '' });
}

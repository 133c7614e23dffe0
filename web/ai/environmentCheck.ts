// The workbench's environment check: is the local image pipeline there, and
// what has it made. Each answer is written as it arrives; two checks may
// overlap and the later answer is written last. Nothing here is shown as a
// dialog: a failure only marks the check as failed.
import { isDesktopShell } from '../host/hostAdapter';
import { readPipelineConfig, type PipelineConfig } from './aiSettings';
import { detectPipeline, listPipelineOutputs } from './pipelineClient';
import type { DetectResult, FileEntry } from './pipelineRecords';
import { readinessLabel } from './runGate';

export interface EnvironmentServices {
  desktop: boolean;
  readConfig: () => PipelineConfig;
  detect: (config: PipelineConfig) => Promise<DetectResult>;
  listOutputs: (root: string) => Promise<FileEntry[]>;
}

export const hostEnvironment: EnvironmentServices = {
  desktop: isDesktopShell,
  readConfig: readPipelineConfig,
  detect: detectPipeline,
  listOutputs: listPipelineOutputs,
};

export interface EnvironmentCheckTarget {
  setHealth: (health: DetectResult | null) => void;
  setFailed: (failed: boolean, reason: string) => void;
  setOutputs: (outputs: FileEntry[]) => void;
}

export const browserOnlyReason = '出图只在桌面端可用（需要本机 Python + ComfyUI + Ollama）';

function reasonOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export async function runEnvironmentCheck(target: EnvironmentCheckTarget, services: EnvironmentServices = hostEnvironment): Promise<void> {
  if (!services.desktop) {
    target.setFailed(true, browserOnlyReason);
    return;
  }
  const config = services.readConfig();
  let health: DetectResult;
  try {
    health = await services.detect(config);
  } catch (failure) {
    target.setHealth(null);
    target.setFailed(true, reasonOf(failure));
    return;
  }
  target.setHealth(health);
  target.setFailed(false, '');
  // The stored folder, else the one the host settled on by itself.
  const root = config.pipelineRoot !== '' ? config.pipelineRoot : health.root;
  if (root === '') return;
  let outputs: FileEntry[] = [];
  try {
    outputs = await services.listOutputs(root);
  } catch {
    outputs = [];
  }
  target.setOutputs(Array.isArray(outputs) ? outputs : []);
}

/** "体检失败" while the last check failed, else the readiness of its answer ("未体检" before one). */
export function readinessText(health: DetectResult | null, failed: boolean): string {
  return failed ? '体检失败' : readinessLabel(health);
}

// The image pipeline's commands and its log event. The answers pass through
// unchanged; a refusal rejects with the host's own text. In a plain browser
// every call rejects, since there is no pipeline to reach.
import { invoke, type InvokeArgs } from '../../framework/js/core';
import { isDesktopShell } from './bridge';
import { loadEventModule } from './hostModules';

export type PipelineCommand = 'ai_image_detect' | 'ai_image_list_jobs' | 'ai_image_list_outputs' | 'ai_image_run';

export const browserHasNoPipelineReason = '浏览器里调不到本机的出图流水线（要在桌面端里用）';

export async function invokePipeline<T>(command: PipelineCommand, args: InvokeArgs): Promise<T> {
  if (!isDesktopShell) throw new Error(browserHasNoPipelineReason);
  return invoke<T>(command, args);
}

// Obtained on first use and kept; a failed load is tried again next time.
let listenFn: Promise<Awaited<ReturnType<typeof loadEventModule>>['listen']> | null = null;

function eventListener() {
  if (listenFn === null) {
    listenFn = loadEventModule().then((module) => module.listen);
    listenFn.catch(() => {
      listenFn = null;
    });
  }
  return listenFn;
}

/**
 * Subscribes to a host event from any source; resolves with the function that
 * ends the subscription, or with one that does nothing when no subscription
 * could be made (then no payload ever arrives). Never rejects.
 */
export async function listenPipelineEvent<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  if (!isDesktopShell) return () => {};
  try {
    const listen = await eventListener();
    let live = true;
    const off = await listen<T>(event, (e) => {
      if (live) handler(e.payload);
    });
    return () => {
      if (!live) return;
      live = false;
      off();
    };
  } catch {
    return () => {};
  }
}

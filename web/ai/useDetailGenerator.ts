// The one product-detail generator of the application: each run is a task of
// the task list, streams one chat completion, asks the share-link service for
// a page when an admin key is set, records the sentence and hands the detail
// to the loader. A run outlives the dialog that started it.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { productDetailHtml, type ProductDetail } from '../publish/detail';
import { createShareLink } from '../publish/share/createShareLink';
import { loadLinkServiceConfig } from '../publish/share/linkConfig';
import { readLlmConfig } from './aiSettings';
import { llmKeyArriving } from './llmKey';
import { findTask, type AiTask } from './aiTasks';
import { blankSentenceMessage, generateDetail } from './detailGenerator';
import { frameBatch } from './frameBatch';
import type { AiTaskList } from './useAiTasks';

export const detailTaskKind = 'detail';
export const detailTaskTitle = '一句话生成商品详情';
export const detailStages = Object.freeze({ parsing: '正在解析…', linking: '正在生成详情页链接…' });
export const noChatKeyMessage = '还没填 AI 通道 Key。点下面的「去配置 AI」填一次，之后就能一直用。';
export const noAdminKeyRemark = '还没配管理密钥，详情页链接没生成；点链接区块上的「替换」可以手填一条。';
export const canceledNote = '已取消';
export const snippetLimit = 60;

export function linkFailureRemark(message: string): string {
  return `详情页链接没建成（${message}），链接区块先空着，点它上面的「替换」能补。`;
}

export function doneNote(remark: string | null): string {
  return remark === null ? '已载入 5 个区块' : `已载入 5 个区块（${remark}）`;
}

export interface DetailGeneratorInput {
  tasks: AiTaskList;
  onReady: (detail: ProductDetail, remark: string | null) => void;
  onRecord?: (sentence: string, detail: ProductDetail) => void;
  onDone?: () => void;
}

export interface DetailGenerator {
  task: AiTask | null;
  running: boolean;
  /** A text is a message for the user; null means loaded or canceled. */
  run: (sentence: string) => Promise<string | null>;
  cancel: () => void;
}

function thrownText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export function useDetailGenerator(input: DetailGeneratorInput): DetailGenerator {
  const [taskId, setTaskId] = useState<string | null>(null);
  // The handle of the newest run's request. Every run keeps its own handle
  // as well, so an older run's end never forgets a newer run's.
  const current = useRef<AbortController | null>(null);
  const latest = useRef(input);
  useLayoutEffect(() => {
    latest.current = input;
  });

  const run = useCallback(async (sentence: string): Promise<string | null> => {
    const s = sentence.trim();
    if (s === '') return blankSentenceMessage;
    // The key may still be on its way from the secret store.
    const arriving = llmKeyArriving();
    if (arriving) await arriving;
    const settings = readLlmConfig();
    if (settings.apiKey.trim() === '') return noChatKeyMessage;
    const { tasks } = latest.current;
    const id = tasks.start({ kind: detailTaskKind, title: detailTaskTitle, stage: detailStages.parsing });
    setTaskId(id);
    const handle = new AbortController();
    current.current = handle;
    const forget = () => {
      if (current.current === handle) current.current = null;
    };
    const canceled = () => {
      tasks.finish(id, 'canceled', canceledNote);
      forget();
      return null;
    };

    let detail: ProductDetail;
    // The task shows the newest piece; it is told of it once per frame, not once per piece.
    let newest: string | null = null;
    const progress = frameBatch(() => {
      if (newest !== null) tasks.patch(id, { snippet: newest.slice(-snippetLimit) });
      newest = null;
    });
    try {
      const result = await generateDetail(settings, s, {
        signal: handle.signal,
        onToken: (piece) => {
          newest = piece;
          progress.schedule();
        },
      });
      progress.flush();
      if (handle.signal.aborted) return canceled();
      if (!result.ok) {
        tasks.finish(id, 'failed', result.message);
        forget();
        return result.message;
      }
      detail = result.data;
    } catch (failure) {
      progress.cancel();
      if (handle.signal.aborted) return canceled();
      const text = thrownText(failure);
      tasks.finish(id, 'failed', text);
      forget();
      return text;
    }

    let remark: string | null = null;
    const link = await loadLinkServiceConfig();
    if (handle.signal.aborted) return canceled();
    if (link.adminKey !== '') {
      tasks.patch(id, { stage: detailStages.linking });
      // Tied to the run's handle: a cancel in this stage abandons the link and the run.
      const made = await createShareLink(link, { title: detail.title, html: productDetailHtml(detail) }, { signal: handle.signal });
      if (handle.signal.aborted) return canceled();
      if (made.ok) detail = { ...detail, link: made.data.url };
      else remark = linkFailureRemark(made.message);
    } else {
      remark = noAdminKeyRemark;
    }

    const { onRecord, onReady, onDone } = latest.current;
    // The history never keeps a link.
    onRecord?.(s, { ...detail, link: '' });
    onReady(detail, remark);
    tasks.finish(id, 'done', doneNote(remark));
    forget();
    onDone?.();
    return null;
  }, []);

  const cancel = useCallback(() => {
    current.current?.abort();
    current.current = null;
  }, []);

  const task = findTask(input.tasks.list, taskId);
  return { task, running: task?.state === 'running', run, cancel };
}

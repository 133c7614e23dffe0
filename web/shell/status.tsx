// The root component's two message channels: a status line that clears
// itself, and an alert bar for failures that leave the user's text only in
// memory, which stays until the user dismisses it.
import { useEffect, useState } from 'react';
import { draftKeyPrefix, setStorageFailureListener, storageKeys, type StorageFailure } from '../host/storage';
import { isUntitledDraftKey } from './drafts';

export const statusClearMs = 2600;

export interface StatusLine {
  status: string | null;
  setStatus: (text: string | null) => void;
}

/**
 * Each new text gets one fresh timer. Setting the text already shown is no
 * state change, so its running timer is kept rather than restarted.
 */
export function useStatusLine(): StatusLine {
  const [status, setStatus] = useState<string | null>(null);
  useEffect(() => {
    if (status === null) return;
    const timer = setTimeout(() => setStatus(null), statusClearMs);
    return () => clearTimeout(timer);
  }, [status]);
  return { status, setStatus };
}

export interface AlertBarState {
  alertText: string | null;
  setAlert: (text: string | null) => void;
}

export function useAlertBar(): AlertBarState {
  const [alertText, setAlert] = useState<string | null>(null);
  return { alertText, setAlert };
}

/** The message of a thrown value: an error's message, else the value as text; system error texts in Chinese. */
export function failureMessage(thrown: unknown): string {
  let text: string;
  if (thrown instanceof Error) text = thrown.message;
  else {
    try {
      text = String(thrown);
    } catch {
      return '未知错误';
    }
  }
  return readableSystemErrors(text);
}

// The host reports a failed file operation with the system's own English
// text and its number, "Permission denied (os error 13)"; inside a Chinese
// message that reads as a foreign line. Known numbers get their Chinese text.
const systemErrorTexts: Readonly<Record<number, string>> = {
  1: '不允许这样操作',
  2: '文件或文件夹不存在',
  5: '读写磁盘时出错',
  13: '没有权限',
  16: '文件正被占用',
  17: '已经有同名的文件',
  20: '路径里有一段不是文件夹',
  21: '这是一个文件夹，不是文件',
  22: '参数无效',
  24: '打开的文件太多',
  27: '文件太大',
  28: '磁盘空间不够',
  30: '磁盘是只读的',
  36: '文件名太长',
  40: '符号链接绕了太多层',
  122: '超出了磁盘配额',
};

const systemErrorPattern = /([A-Za-z][^()：]*?) \(os error (\d+)\)/g;

export function readableSystemErrors(text: string): string {
  return text.replace(systemErrorPattern, (_whole, english: string, digits: string) => {
    const code = Number(digits);
    const known = systemErrorTexts[code];
    return known ? `${known}（系统错误 ${code}）` : `系统错误 ${code}（${english}）`;
  });
}

export function storageFailureReasonText(reason: string): string {
  return reason === 'unavailable' ? '这个环境没有可用的本地存储' : '本地存储拒绝了写入（配额满或隐私模式）';
}

// What a refusal leaves where: a version that was not kept costs a copy to go
// back to, nothing else; a draft that was not written leaves the latest text
// in the editor alone, and the file (when there is one) as it was last saved.
function storageFailureConsequence(key: string): string {
  if (key.startsWith(storageKeys.markdownVersionsPrefix)) return '这次保存没留下可回滚的本地版本，稿子和草稿都不受影响。';
  if (isUntitledDraftKey(key)) return '这份文稿还没存到磁盘上，草稿也没写成，现在只在编辑区里：请立刻用「另存为」存到磁盘。';
  if (key.startsWith(draftKeyPrefix)) return '最新的改动没有草稿，只在编辑区里；磁盘上的文件还是上次保存的样子：请按 Ctrl+S 保存。';
  return '当前稿子只在内存里，请立刻用「另存为」存到磁盘。';
}

export function storageFailureAlertText(failure: StorageFailure): string {
  const lead = failure.key.startsWith(storageKeys.markdownVersionsPrefix) ? '本地版本没存下' : '自动保存没写进去';
  const head = `${lead}：${storageFailureReasonText(failure.reason)}。${storageFailureConsequence(failure.key)}`;
  return failure.detail ? `${head}（${failure.detail}）` : head;
}

export function saveFailureAlertText(message: string): string {
  return `保存失败：${message}。稿子还在编辑区里没丢，处理完再按一次 Ctrl+S。`;
}

/** A save whose file was written, with what the host could not make certain. */
export function savedWithWarningText(path: string, warning: string): string {
  return `已保存 ${path}，但${readableSystemErrors(warning)}`;
}

export function saveAsFailureAlertText(message: string): string {
  return `另存为失败：${message}。稿子还在编辑区里没丢，换个位置再试。`;
}

/** The status text that goes with either save failure. */
export function saveFailureStatusText(message: string): string {
  return `保存失败：${message}`;
}

/**
 * Makes every refused storage write raise the alert bar while the caller is
 * mounted. There is one such listener in the whole front end: the root
 * component's.
 */
export function useStorageFailureAlert(setAlert: (text: string | null) => void): void {
  useEffect(() => {
    setStorageFailureListener((failure) => setAlert(storageFailureAlertText(failure)));
    return () => setStorageFailureListener(null);
  }, [setAlert]);
}

/**
 * The status line's place until the writing mode's status bar takes it: the
 * bottom of the writing and publish modes, unless in focus mode.
 */
export function StatusLine({ status }: { status: string | null }) {
  return (
    <footer className="flex h-7 shrink-0 items-center border-t border-border bg-surface-muted px-3 text-xs text-ink-muted" data-testid="status-bar">
      <span role="status" className="min-w-0 flex-1 truncate">
        {status ?? ''}
      </span>
    </footer>
  );
}

export interface AlertBarProps {
  text: string | null;
  onClose: () => void;
}

// Not a modal layer: no timer, no Escape and no outside press closes it.
export function AlertBar({ text, onClose }: AlertBarProps) {
  if (text === null) return null;
  return (
    // The rose tint lies over the surface token, so the bar reads in either theme.
    <div
      role="alert"
      className="fixed bottom-14 left-1/2 z-[60] w-[min(92vw,680px)] -translate-x-1/2 overflow-hidden rounded-lg border border-rose-400/70 bg-surface text-sm leading-6 text-ink shadow-lg"
    >
      <div className="flex items-start gap-3 bg-rose-500/10 px-4 py-3">
        <p className="min-w-0 flex-1 break-words">{text}</p>
        <button
          type="button"
          className="shrink-0 rounded-md border border-rose-400/70 bg-surface px-2.5 py-1 text-xs font-medium text-rose-500 hover:bg-rose-500/10"
          onClick={onClose}
        >
          知道了
        </button>
      </div>
    </div>
  );
}

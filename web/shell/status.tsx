// The root component's two message channels: a status line that clears
// itself, and an alert bar for failures that leave the user's text only in
// memory, which stays until the user dismisses it.
import { useEffect, useState } from 'react';
import { setStorageFailureListener, type StorageFailure } from '../host/storage';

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

/** The message of a thrown value: an error's message, else the value as text. */
export function failureMessage(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  try {
    return String(thrown);
  } catch {
    return '未知错误';
  }
}

export function storageFailureReasonText(reason: string): string {
  return reason === 'unavailable' ? '这个环境没有可用的本地存储' : '本地存储拒绝了写入（配额满或隐私模式）';
}

export function storageFailureAlertText(failure: StorageFailure): string {
  const head = `自动保存没写进去：${storageFailureReasonText(failure.reason)}。当前稿子只在内存里，请立刻用「另存为」存到磁盘。`;
  return failure.detail ? `${head}（${failure.detail}）` : head;
}

export function saveFailureAlertText(message: string): string {
  return `保存失败：${message}。稿子还在编辑区里没丢，处理完再按一次 Ctrl+S。`;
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

export interface AlertBarProps {
  text: string | null;
  onClose: () => void;
}

// Not a modal layer: no timer, no Escape and no outside press closes it.
export function AlertBar({ text, onClose }: AlertBarProps) {
  if (text === null) return null;
  return (
    <div
      role="alert"
      className="fixed bottom-14 left-1/2 z-[60] flex w-[min(92vw,680px)] -translate-x-1/2 items-start gap-3 rounded-lg border border-rose-300 bg-rose-50 px-4 py-3 text-sm leading-6 text-rose-800 shadow-lg"
    >
      <p className="min-w-0 flex-1 break-words">{text}</p>
      <button
        type="button"
        className="shrink-0 rounded-md border border-rose-300 bg-white px-2.5 py-1 text-xs font-medium text-rose-700 hover:bg-rose-100"
        onClick={onClose}
      >
        知道了
      </button>
    </div>
  );
}

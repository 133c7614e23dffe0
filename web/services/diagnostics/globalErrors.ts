// Window errors and unhandled promise rejections go into the error ledger for
// the life of the page; render errors reach it through the error boundary.
import { recordError } from './errorLog';

interface ErrorLike {
  message: string;
  stack?: unknown;
}

// Errors from another realm (a frame) fail instanceof, so look at the shape.
function isErrorLike(value: unknown): value is ErrorLike {
  return typeof value === 'object' && value !== null && typeof (value as ErrorLike).message === 'string';
}

function textOf(value: unknown): string {
  try {
    return String(value);
  } catch {
    return '';
  }
}

function stackOf(value: unknown): string {
  return isErrorLike(value) && typeof value.stack === 'string' ? value.stack : '';
}

export function installGlobalErrorHandlers(target: Window = window): () => void {
  const onError = (event: ErrorEvent) => {
    let message = typeof event.message === 'string' ? event.message : '';
    if (!message && event.error !== undefined && event.error !== null) {
      message = isErrorLike(event.error) ? event.error.message : textOf(event.error);
    } else if (!message) {
      message = '未知错误';
    }
    recordError({ kind: 'window', message, stack: stackOf(event.error) });
  };
  const onRejection = (event: PromiseRejectionEvent) => {
    const reason: unknown = event.reason;
    if (isErrorLike(reason)) {
      // An error with an empty message records nothing (the ledger skips it).
      recordError({ kind: 'promise', message: reason.message, stack: stackOf(reason) });
    } else if (reason === null || reason === undefined) {
      recordError({ kind: 'promise', message: '未处理的 Promise 拒绝', stack: '' });
    } else {
      recordError({ kind: 'promise', message: textOf(reason), stack: '' });
    }
  };
  target.addEventListener('error', onError);
  target.addEventListener('unhandledrejection', onRejection);
  return () => {
    target.removeEventListener('error', onError);
    target.removeEventListener('unhandledrejection', onRejection);
  };
}

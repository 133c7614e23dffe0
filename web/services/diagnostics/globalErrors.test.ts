// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { loadErrorLog } from './errorLog';
import { installGlobalErrorHandlers } from './globalErrors';

let remove: () => void = () => {};
beforeEach(() => {
  localStorage.clear();
  remove = installGlobalErrorHandlers();
});
afterEach(() => remove());

function rejection(reason: unknown): Event {
  return Object.assign(new Event('unhandledrejection'), { reason, promise: Promise.resolve() });
}

const recorded = () => loadErrorLog().map((e) => [e.kind, e.message]);

describe('installGlobalErrorHandlers', () => {
  it.each([
    ['a message', new ErrorEvent('error', { message: 'Uncaught TypeError: x is undefined' }), [['window', 'Uncaught TypeError: x is undefined']]],
    ['only an error value', new ErrorEvent('error', { message: '', error: new Error('from the error') }), [['window', 'from the error']]],
    ['a thrown text', new ErrorEvent('error', { message: '', error: 'plain text' }), [['window', 'plain text']]],
    ['neither message nor error', new ErrorEvent('error', { message: '' }), [['window', '未知错误']]],
    ['a rejection with an error', rejection(new Error('network down')), [['promise', 'network down']]],
    ['a rejection with a text', rejection('refused'), [['promise', 'refused']]],
    ['a rejection without a reason', rejection(undefined), [['promise', '未处理的 Promise 拒绝']]],
    ['a rejection with null', rejection(null), [['promise', '未处理的 Promise 拒绝']]],
    ['a rejection with an empty error', rejection(new Error('')), []],
  ])('records %s', (_name, event, expected) => {
    window.dispatchEvent(event);
    expect(recorded()).toEqual(expected);
  });

  it('keeps the stack of the error value and stops recording once removed', () => {
    const error = new Error('with stack');
    window.dispatchEvent(new ErrorEvent('error', { message: 'with stack', error }));
    expect(loadErrorLog()[0].stack.split('\n')[0]).toContain('with stack');
    remove();
    window.dispatchEvent(new ErrorEvent('error', { message: 'after removal' }));
    expect(recorded()).toEqual([['window', 'with stack']]);
  });
});

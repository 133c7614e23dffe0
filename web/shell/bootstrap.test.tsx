// @vitest-environment jsdom
import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('./App', () => ({ App: () => <p data-testid="app">app</p> }));
const handlers = vi.hoisted(() => ({ install: vi.fn(() => () => {}) }));
vi.mock('../services/diagnostics/globalErrors', () => ({ installGlobalErrorHandlers: handlers.install }));

import { bootstrap, missingRootMessage } from './bootstrap';

beforeEach(() => {
  document.body.innerHTML = '';
  handlers.install.mockClear();
});
afterEach(() => {
  document.body.innerHTML = '';
});

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('bootstrap', () => {
  it('without #root it installs the handlers, then throws and renders nothing', () => {
    expect(() => bootstrap(document, () => Promise.resolve())).toThrow(missingRootMessage);
    expect(handlers.install).toHaveBeenCalledTimes(1);
    expect(document.body.innerHTML).toBe('');
  });

  it('renders the app before the key is read, and reads it after', async () => {
    document.body.innerHTML = '<div id="root"></div>';
    const key = deferred();
    const load = vi.fn(() => key.promise);
    let settled = false;
    const started = bootstrap(document, load).then(() => (settled = true));
    await act(async () => {
      await Promise.resolve();
    });
    // A secret store that never answers keeps nothing from being drawn.
    expect(document.querySelector('[data-testid="app"]')).not.toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
    expect(settled).toBe(false);
    await act(async () => {
      key.resolve();
      await started;
    });
    expect(settled).toBe(true);
  });

  it('a failed key load still renders the app and passes the failure on', async () => {
    document.body.innerHTML = '<div id="root"></div>';
    const key = deferred();
    const started = bootstrap(document, () => key.promise);
    await act(async () => {
      key.reject(new Error('secret store locked'));
      await expect(started).rejects.toThrow('secret store locked');
    });
    expect(document.querySelector('[data-testid="app"]')).not.toBeNull();
  });
});

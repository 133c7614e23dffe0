// @vitest-environment jsdom
import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The stored shell mode as the first render found it.
const seen = vi.hoisted(() => ({ mode: [] as Array<string | null> }));
vi.mock('./App', () => ({
  App: () => {
    seen.mode.push(localStorage.getItem('velmora-app-mode'));
    return <p data-testid="app">app</p>;
  },
}));
const start = vi.hoisted(() => ({ file: null as string | null }));
vi.mock('../host/hostAdapter', async (original) => ({
  ...(await original<typeof import('../host/hostAdapter')>()),
  takeStartFile: () => Promise.resolve(start.file),
}));
const handlers = vi.hoisted(() => ({ install: vi.fn(() => () => {}) }));
vi.mock('../services/diagnostics/globalErrors', () => ({ installGlobalErrorHandlers: handlers.install }));

import { bootstrap, missingRootMessage } from './bootstrap';

beforeEach(() => {
  document.body.innerHTML = '';
  handlers.install.mockClear();
  localStorage.clear();
  seen.mode = [];
  start.file = null;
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

  it.each([
    { what: 'a start file draws its first screen in the writing mode', file: '/d/started.md', stored: 'publish', first: 'writing' },
    { what: 'a start file with no mode stored yet', file: '/d/started.md', stored: null, first: 'writing' },
    { what: 'without a start file the stored mode stays', file: null, stored: 'publish', first: 'publish' },
  ])('$what', async ({ file, stored, first }) => {
    document.body.innerHTML = '<div id="root"></div>';
    if (stored !== null) localStorage.setItem('velmora-app-mode', stored);
    start.file = file;
    await act(async () => {
      await bootstrap(document, () => Promise.resolve());
    });
    expect(seen.mode[0]).toBe(first);
  });
});

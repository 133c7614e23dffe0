// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  setUnsaved: vi.fn(),
  copyText: vi.fn(async () => {}),
  confirmClose: vi.fn(),
  closeHandlers: [] as Array<() => void>,
}));
vi.mock('../host/hostAdapter', () => ({
  setUnsaved: host.setUnsaved,
  hostAdapter: { copyText: host.copyText },
  confirmClose: host.confirmClose,
  onCloseRequested: (handler: () => void) => {
    host.closeHandlers.push(handler);
    return () => host.closeHandlers.splice(host.closeHandlers.indexOf(handler), 1);
  },
}));

import { diagnosticsReport, loadErrorLog } from '../services/diagnostics/errorLog';
import { ErrorBoundary } from './ErrorBoundary';
import { publishDocumentSnapshot, setRecoveryDraftWriter, writeRecoveryDraft, type RecoveryDraftWriter } from './recoveryDraft';

function Boom(): never {
  throw new Error('boom in render');
}

beforeEach(() => {
  localStorage.clear();
  host.setUnsaved.mockClear();
  host.copyText.mockClear();
  host.confirmClose.mockClear();
  host.closeHandlers.length = 0;
  setRecoveryDraftWriter(null);
  publishDocumentSnapshot({ doc: 'x', diskText: 'x', filePath: null, dirty: false });
  // React reports caught render errors on the console; keep the run quiet.
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ErrorBoundary', () => {
  it('with the real draft writer the unsaved text lands in its draft before the guard is released', () => {
    publishDocumentSnapshot({ doc: 'unsaved words', diskText: 'saved', filePath: '/notes/a.md', dirty: true });
    setRecoveryDraftWriter(writeRecoveryDraft);
    render(
      <ErrorBoundary>
        <Boom />
      </ErrorBoundary>,
    );
    expect(JSON.parse(localStorage.getItem('velmora-draft-/notes/a.md') ?? 'null')).toMatchObject({ content: 'unsaved words', dirty: true });
    expect(host.setUnsaved.mock.calls).toEqual([[false]]);
  });

  it('renders its child while nothing fails', () => {
    render(
      <ErrorBoundary>
        <p>fine</p>
      </ErrorBoundary>,
    );
    expect(screen.getByText('fine')).toBeTruthy();
    expect(loadErrorLog()).toEqual([]);
  });

  it('a child that throws while rendering gives the recovery screen and one "react" entry', () => {
    render(
      <ErrorBoundary>
        <main>
          <p>page</p>
          <Boom />
        </main>
      </ErrorBoundary>,
    );
    expect(screen.queryByText('page')).toBeNull();
    expect(screen.getByRole('heading').textContent).toBe('界面出了点问题');
    expect(screen.getByText(/你的稿子还在自动保存的草稿里/)).toBeTruthy();
    const entries = loadErrorLog();
    expect(entries.map((e) => [e.kind, e.message, e.count])).toEqual([['react', 'boom in render', 1]]);
    // The error's own stack comes first; the ledger keeps three lines.
    expect(entries[0].stack.split('\n')[0]).toContain('boom in render');
  });

  it('"复制诊断信息" copies the diagnostics report of that moment', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 7, 9, 5));
    try {
      render(
        <ErrorBoundary>
          <Boom />
        </ErrorBoundary>,
      );
      fireEvent.click(screen.getByRole('button', { name: '复制诊断信息' }));
      expect(host.copyText).toHaveBeenCalledWith(diagnosticsReport(new Date(2026, 2, 7, 9, 5)));
    } finally {
      vi.useRealTimers();
    }
  });

  const refuse: RecoveryDraftWriter = () => false;
  const accept: RecoveryDraftWriter = () => true;
  const explode: RecoveryDraftWriter = () => {
    throw new Error('quota');
  };
  it.each<[string, boolean, RecoveryDraftWriter | null, boolean]>([
    ['nothing unsaved', false, null, true],
    ['unsaved, no draft writer', true, null, false],
    ['unsaved, draft written', true, accept, true],
    ['unsaved, draft refused', true, refuse, false],
    ['unsaved, draft writer throws', true, explode, false],
  ])('the host close guard is released only when nothing is lost: %s', (_name, dirty, writer, released) => {
    publishDocumentSnapshot({ doc: 'text', diskText: dirty ? '' : 'text', filePath: '/a.md', dirty });
    setRecoveryDraftWriter(writer);
    render(
      <ErrorBoundary>
        <Boom />
      </ErrorBoundary>,
    );
    expect(host.setUnsaved.mock.calls).toEqual(released ? [[false]] : []);
  });

  it('with the draft unwritten, a close request asks once more and then closes; the text can be copied', () => {
    publishDocumentSnapshot({ doc: 'the only copy', diskText: '', filePath: '/a.md', dirty: true });
    setRecoveryDraftWriter(refuse);
    render(
      <ErrorBoundary>
        <Boom />
      </ErrorBoundary>,
    );
    expect(host.setUnsaved).not.toHaveBeenCalled();
    expect(screen.getByText(/稿子没能写进草稿/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '复制正文' }));
    expect(host.copyText).toHaveBeenCalledWith('the only copy');
    expect(host.closeHandlers).toHaveLength(1);
    act(() => host.closeHandlers[0]());
    expect(screen.getByRole('alert').textContent).toContain('现在关掉，没保存的改动就没了。');
    fireEvent.click(screen.getByRole('button', { name: '仍然关闭' }));
    expect(host.confirmClose).toHaveBeenCalledTimes(1);
  });

  it('with the draft written, close requests are left to the host (the guard is released)', () => {
    publishDocumentSnapshot({ doc: 'text', diskText: '', filePath: '/a.md', dirty: true });
    setRecoveryDraftWriter(accept);
    render(
      <ErrorBoundary>
        <Boom />
      </ErrorBoundary>,
    );
    expect(host.closeHandlers).toHaveLength(0);
    expect(screen.queryByRole('button', { name: '复制正文' })).toBeNull();
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ClosePrompt, closeChoices, useClosePrompt, type CloseChoice, type ClosePromptHost } from './ClosePrompt';

afterEach(cleanup);

function Harness({ save, host, flush }: { save: () => Promise<boolean>; host: ClosePromptHost; flush: () => boolean }) {
  const [closePromptOpen, setClosePromptOpen] = useState(false);
  const prompt = useClosePrompt({ handleSave: save, flushDraft: flush, closePromptOpen, setClosePromptOpen, host });
  return <ClosePrompt open={closePromptOpen} draftNotWritten={prompt.draftNotWritten} onChoose={(c) => void prompt.resolve(c)} />;
}

function setup(saveResult: boolean | Promise<boolean> = true, flushResults: boolean[] = []) {
  let request: () => void = () => {};
  const unsubscribe = vi.fn();
  const host = {
    onCloseRequested: vi.fn((h: () => void) => {
      request = h;
      return unsubscribe;
    }),
    confirmClose: vi.fn(),
  };
  const save = vi.fn(() => Promise.resolve(saveResult));
  const flush = vi.fn(() => flushResults.shift() ?? true);
  const view = render(<Harness save={save} host={host} flush={flush} />);
  return { host, save, flush, unsubscribe, view, ask: () => act(() => request()) };
}

const dialog = () => screen.queryByRole('dialog', { name: '还有没保存的改动' });
const choose = (id: CloseChoice) =>
  act(async () => {
    fireEvent.click(screen.getByText(closeChoices.find((c) => c.id === id)!.label));
  });

describe('close prompt', () => {
  it('shows the three choices in order on a close request and subscribes once', () => {
    const { host, ask, view, unsubscribe } = setup();
    expect(dialog()).toBeNull();
    ask();
    ask();
    expect(dialog()?.getAttribute('aria-modal')).toBe('true');
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['保存并关闭', '留下继续写', '不保存，直接关闭']);
    view.rerender(<Harness save={async () => true} host={host} flush={() => true} />);
    expect(host.onCloseRequested).toHaveBeenCalledTimes(1);
    view.unmount();
    expect(unsubscribe).toHaveBeenCalled();
  });

  it.each([
    ['save', true, true],
    ['save', false, false],
    ['cancel', true, false],
    ['discard', true, true],
  ] as const)('%s (save gives %s): prompt hidden, window closed %s', async (choice, saved, closed) => {
    const { host, save, ask } = setup(saved);
    ask();
    await choose(choice);
    expect(dialog()).toBeNull();
    expect(host.confirmClose).toHaveBeenCalledTimes(closed ? 1 : 0);
    expect(save).toHaveBeenCalledTimes(choice === 'save' ? 1 : 0);
  });

  it('stays on screen while the save runs; Escape and the dimmed area do nothing', async () => {
    let finish: (ok: boolean) => void = () => {};
    const { host, ask } = setup(new Promise<boolean>((r) => (finish = r)));
    ask();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(dialog()!.parentElement!);
    expect(dialog()).not.toBeNull();
    await choose('save');
    expect(dialog()).not.toBeNull();
    await act(async () => finish(true));
    expect(dialog()).toBeNull();
    expect(host.confirmClose).toHaveBeenCalledTimes(1);
  });

  it('discard writes the draft before the window closes; only save skips that', async () => {
    const { host, flush, ask } = setup();
    ask();
    await choose('discard');
    expect(flush).toHaveBeenCalledTimes(1);
    expect(host.confirmClose).toHaveBeenCalledTimes(1);
    expect(flush.mock.invocationCallOrder[0]).toBeLessThan(host.confirmClose.mock.invocationCallOrder[0]);
  });

  it('a draft that cannot be written keeps the window open with a warning; a second discard closes', async () => {
    const { host, ask } = setup(true, [false]);
    ask();
    await choose('discard');
    expect(host.confirmClose).not.toHaveBeenCalled();
    expect(dialog()).not.toBeNull();
    expect(screen.getByRole('alert').textContent).toContain('草稿没能写进本地存储');
    await act(async () => fireEvent.click(screen.getByText('仍然关闭，丢掉改动')));
    expect(host.confirmClose).toHaveBeenCalledTimes(1);
    expect(dialog()).toBeNull();
  });

  it('after cancel a second close request shows it again', async () => {
    const { ask } = setup();
    ask();
    await choose('cancel');
    ask();
    expect(dialog()).not.toBeNull();
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Component, type ReactNode } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { lazyView, loadingText, preloadLazyViews } from './lazyView';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

class Catch extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? <p>失败了</p> : this.props.children;
  }
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const Shown = ({ text }: { text: string }) => <p>{text}</p>;

it('stands as 加载中 until its script has run, then draws the view with its props; loads once for every draw', async () => {
  const script = deferred<typeof Shown>();
  const load = vi.fn(() => script.promise);
  const View = lazyView(load, { overlay: true });
  const first = render(<View text="第一" />);
  expect(screen.getByRole('status').textContent).toBe(loadingText);
  await act(async () => script.resolve(Shown));
  expect(screen.getByText('第一')).toBeTruthy();
  expect(screen.queryByRole('status')).toBeNull();
  first.unmount();
  render(<View text="第二" />);
  expect(screen.getByText('第二')).toBeTruthy();
  expect(load).toHaveBeenCalledTimes(1);
});

it('a script that fails to load fails the render, and the next draw loads it again', async () => {
  const scripts = [deferred<typeof Shown>(), deferred<typeof Shown>()];
  let call = 0;
  const View = lazyView(() => scripts[call++].promise);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const failed = render(<Catch><View text="第一" /></Catch>);
  await act(async () => scripts[0].reject(new Error('the script is missing')));
  expect(screen.getByText('失败了')).toBeTruthy();
  failed.unmount();
  render(<Catch><View text="再试" /></Catch>);
  expect(screen.getByRole('status').textContent).toBe(loadingText);
  await act(async () => scripts[1].resolve(Shown));
  expect(screen.getByText('再试')).toBeTruthy();
  expect(call).toBe(2);
});

it('a script loaded before its first draw draws at once, without 加载中', async () => {
  const View = lazyView(() => Promise.resolve(Shown));
  await act(() => View.load());
  render(<View text="马上" />);
  expect(screen.getByText('马上')).toBeTruthy();
  expect(screen.queryByRole('status')).toBeNull();
});

it("a dialog's stand-in closes with Escape, as the dialog would; a view's stand-in leaves Escape alone", () => {
  const Dialog = lazyView(() => new Promise<(p: { onClose: () => void }) => ReactNode>(() => {}), { overlay: true });
  const Pane = lazyView(() => new Promise<(p: { onClose: () => void }) => ReactNode>(() => {}));
  const closed = vi.fn();
  const pane = render(<Pane onClose={closed} />);
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(closed).not.toHaveBeenCalled();
  pane.unmount();
  render(<Dialog onClose={closed} />);
  expect(screen.getByRole('status').textContent).toBe(loadingText);
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(closed).toHaveBeenCalledTimes(1);
});

it('the background load fetches every view made, past one that fails or hangs, and a view then draws at once', async () => {
  const failing = vi.fn(() => Promise.reject(new Error('the script is missing')));
  lazyView(failing);
  const viewScript = vi.fn(() => Promise.resolve(Shown));
  const View = lazyView(viewScript);
  void preloadLazyViews();
  expect(failing).toHaveBeenCalled();
  expect(viewScript).toHaveBeenCalled();
  await act(async () => {});
  render(<View text="已加载" />);
  expect(screen.getByText('已加载')).toBeTruthy();
  expect(screen.queryByRole('status')).toBeNull();
});

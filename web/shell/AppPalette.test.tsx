// @vitest-environment jsdom
// The palette, the rail and picture choosing as the root component wires them
// on the desktop (a stand-in of the host's commands behind the page bridge).
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it } from 'vitest';
import { installPipelineHost, type FakePipelineHost } from '../ai/testing/pipelineHost';
import { removePageBridge } from '../ai/testing/pageBridge';
import { viewsLoaded } from './testing/viewsLoaded';

type AppModule = typeof import('./App');
let App: AppModule['App'];

// The gateway decides once, when it loads, that a host is there.
beforeAll(async () => {
  installPipelineHost();
  App = (await import('./App')).App;
}, 180_000);

let host: FakePipelineHost;
let chosen: string | null = null;
beforeEach(() => {
  localStorage.clear();
  chosen = null;
  host = installPipelineHost({ 'plugin:dialog|open': () => chosen });
});
afterEach(() => {
  cleanup();
  removePageBridge();
});

const loaded = { timeout: 15_000 };
const root = () => screen.getByTestId('app-root');
const paletteKey = () => fireEvent.keyDown(window, { key: 'K', ctrlKey: true, shiftKey: true });
const modeKey = (n: 1 | 2 | 3) => fireEvent.keyDown(window, { key: String(n), ctrlKey: true });
const frameCount = () => document.querySelectorAll('[data-frame-id]').length;
/** A stored workspace of these modules, read by the App at start. */
function storeModules(modules: Record<string, unknown>[]) {
  localStorage.setItem('velmora-workspace', JSON.stringify({ modules, frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '' }));
}

it('the palette key toggles it in every mode; 加框 run from writing reaches the board when it mounts', async () => {
  render(<App />);
  for (const mode of [1, 3, 2] as const) {
    act(() => modeKey(mode));
    act(() => paletteKey());
    expect(root().getAttribute('data-palette-open')).toBe('true');
    expect(await screen.findByTestId('command-palette', {}, loaded)).toBeTruthy();
    act(() => paletteKey());
    expect(screen.queryByTestId('command-palette')).toBeNull();
  }
  act(() => modeKey(3));
  await screen.findByTestId('canvas-rail', {}, loaded);
  const before = frameCount();
  act(() => modeKey(2));
  expect(screen.queryByTestId('canvas-rail')).toBeNull();
  act(() => paletteKey());
  fireEvent.change(screen.getByLabelText('搜命令'), { target: { value: '加框' } });
  fireEvent.keyDown(screen.getByRole('dialog', { name: '命令面板' }), { key: 'Enter' });
  expect(screen.queryByTestId('command-palette')).toBeNull();
  act(() => modeKey(3));
  await waitFor(() => expect(frameCount()).toBe(before + 1), loaded);
});

it('the rail opens the inspector on a tab and toggles it', async () => {
  render(<App />);
  act(() => modeKey(3));
  const rail = await screen.findByTestId('canvas-rail', {}, loaded);
  const toggle = within(rail).getByTestId('rail-inspector-toggle');
  fireEvent.click(toggle);
  expect(screen.queryByTestId('publish-inspector')).toBeNull();
  expect(toggle.getAttribute('title')).toBe('展开检查器');
  fireEvent.click(within(rail).getByTitle('画板（1 块）'));
  await viewsLoaded();
  const inspector = screen.getByTestId('publish-inspector');
  expect(inspector.querySelector('[data-inspector-tab="boards"]')?.getAttribute('aria-pressed')).toBe('true');
  expect(toggle.getAttribute('title')).toBe('收起检查器');
  fireEvent.click(within(rail).getByTitle('命令面板（Ctrl+Shift+K）'));
  expect(screen.getByTestId('command-palette')).toBeTruthy();
});

it('an image module takes the file chosen in the dialog, and the board stores it', async () => {
  storeModules([{ id: 'image-1', kind: 'image', title: '图', x: 40, y: 40, w: 300, h: 300, z: 1, src: '', alt: '' }]);
  render(<App />);
  act(() => modeKey(3));
  const pick = await screen.findByText('选择图片…', {}, loaded);
  // A cancelled dialog changes nothing and says nothing.
  fireEvent.click(pick);
  await waitFor(() => expect(host.calls.filter((c) => c.cmd === 'plugin:dialog|open')).toHaveLength(1), loaded);
  chosen = '/home/u/图 片/a b.png';
  fireEvent.click(screen.getByText('选择图片…'));
  await screen.findByText('已更换图片「a b.png」', {}, loaded);
  await waitFor(() => {
    const stored = JSON.parse(localStorage.getItem('velmora-workspace') ?? '{}') as { modules: { id: string; src: string }[] };
    expect(stored.modules.find((m) => m.id === 'image-1')?.src).toBe('/home/u/图 片/a b.png');
  }, loaded);
  expect(document.querySelector('[data-module-id="image-1"] img')?.getAttribute('src')).toBe(
    `asset://localhost/${encodeURIComponent('/home/u/图 片/a b.png')}`,
  );
});

it('Escape in the palette opened while a module is edited inside closes the palette and leaves the editing alone', async () => {
  storeModules([{ id: 'notes-1', kind: 'notes', title: '便签', x: 40, y: 40, w: 300, h: 200, z: 1 }]);
  render(<App />);
  act(() => modeKey(3));
  await waitFor(() => expect(document.querySelector('[data-module-id="notes-1"]')).not.toBeNull(), loaded);
  const module = () => document.querySelector('[data-module-id="notes-1"]')!;
  fireEvent.doubleClick(module());
  expect(module().getAttribute('data-module-mode')).toBe('inside');
  act(() => paletteKey());
  act(() => {
    screen.getByLabelText('搜命令').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  });
  expect(screen.queryByTestId('command-palette')).toBeNull();
  expect(module().getAttribute('data-module-mode')).toBe('inside');
});

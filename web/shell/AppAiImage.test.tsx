// @vitest-environment jsdom
// The image panel as the root component mounts it on the desktop: opened from
// the assistant page, an overlay while open, its outputs handed to the canvas
// the root component holds and to the document.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it } from 'vitest';
import { detectAnswer, fileEntry, installPipelineHost } from '../ai/testing/pipelineHost';
import { removePageBridge } from '../ai/testing/pageBridge';
import { viewsLoaded } from './testing/viewsLoaded';

type AppModule = typeof import('./App');
let App: AppModule['App'];
let latestDocumentSnapshot: typeof import('./recoveryDraft')['latestDocumentSnapshot'];

// The gateway decides once, when it loads, that a host is there: the stand-in
// goes in first, then the root component is loaded (once; loading it is slow
// on a busy machine, so it gets its own time).
beforeAll(async () => {
  installPipelineHost();
  App = (await import('./App')).App;
  latestDocumentSnapshot = (await import('./recoveryDraft')).latestDocumentSnapshot;
}, 180_000);

beforeEach(() => {
  localStorage.clear();
  installPipelineHost({
    ai_image_detect: () => detectAnswer(),
    ai_image_list_jobs: () => [],
    ai_image_list_outputs: () => [fileEntry('/pipe/output/封面 [终版].png', 100)],
  });
});
afterEach(() => {
  cleanup();
  removePageBridge();
});

// Answers pass through several promises and renders: room for a loaded machine.
const loaded = { timeout: 15_000 };
const root = () => screen.getByTestId('app-root');
const storedImages = () =>
  (JSON.parse(localStorage.getItem('velmora-workspace') ?? '{"modules":[]}').modules as { kind: string; src: string; title: string }[]).filter(
    (m) => m.kind === 'image',
  );

async function openPanelOnOutputs() {
  render(<App />);
  await viewsLoaded();
  fireEvent.click(within(screen.getByTestId('assistant-area')).getByText('打开发图流水线'));
  const panel = await screen.findByTestId('ai-image-panel', {}, loaded);
  fireEvent.click(within(panel).getByRole('tab', { name: '产物' }));
  await within(panel).findByText('1 个产物', {}, loaded);
  return panel;
}

it('opened from the assistant page; an output goes onto the canvas and into the document; Escape closes it', async () => {
  const panel = await openPanelOnOutputs();
  expect(root().getAttribute('data-overlay-open')).toBe('true');
  const before = storedImages().length;

  fireEvent.click(within(panel).getByText('放到画布'));
  await waitFor(() => expect(storedImages()).toHaveLength(before + 1), loaded);
  expect(storedImages().at(-1)).toMatchObject({ src: '/pipe/output/封面 [终版].png', title: '封面 [终版].png' });
  expect(root().getAttribute('data-shell-mode')).toBe('publish');

  // In the publish mode the image goes to the end of the document; its name cannot end the link.
  fireEvent.click(within(panel).getByText('插入正文'));
  act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
  expect(screen.queryByTestId('ai-image-panel')).toBeNull();
  expect(latestDocumentSnapshot()?.doc.trimEnd().endsWith('![封面 \\[终版\\]](</pipe/output/封面 [终版].png>)')).toBe(true);
}, 60_000);

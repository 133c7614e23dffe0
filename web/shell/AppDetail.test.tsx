// @vitest-environment jsdom
// The one-sentence detail as the root component wires it, against a real
// chat endpoint on loopback: the workbench's badge, a sentence sent from the
// dialog becoming the five blocks in publish mode, the history's "再用", the
// way to the AI settings and back, and a cancel from the task strip reaching
// the generator's request.
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, expect, it } from 'vitest';
import { deltaEvent, sseData, startChatServer, streamedReply, type ChatServer } from '../../tests/servers/chatServer.mjs';
import { saveLlmConfig } from '../ai';
import { productDetailMarkdown } from '../publish/detail';
import { App } from './App';
import { latestDocumentSnapshot } from './recoveryDraft';
import { viewsLoaded } from './testing/viewsLoaded';
import { allowLayoutlessEditor } from '../writing/editor.test-util';

configure({ asyncUtilTimeout: 15_000 });
let chat: ChatServer;

beforeAll(async () => {
  allowLayoutlessEditor();
  chat = await startChatServer({ key: 'sk-app-detail' });
});
afterAll(() => chat.close());
// The page's timers (task strip clock, autosave) go with it.
afterEach(cleanup);
beforeEach(() => {
  localStorage.clear();
  chat.requests.length = 0;
  saveLlmConfig({ baseUrl: chat.url, apiKey: chat.key, model: 'test-model', temperature: 0.7, maxTokens: 512 });
});

const reply = { title: '白瓷马克杯', price: '59', description: '350ml，带木盖和勺，办公室和家里都合适。', image: '', imageAlt: '白瓷杯，浅木桌面' };
const loadedDoc = productDetailMarkdown({ ...reply, imageSrc: '', link: '' });
const dialog = () => screen.queryByTestId('detail-dialog');
const mode = () => screen.getByTestId('app-root').getAttribute('data-shell-mode');

async function openFromSwitcher() {
  fireEvent.click(screen.getByTitle(/^一句话生成：说一句商品或活动/));
  await viewsLoaded();
  return screen.getByTestId('detail-dialog');
}

function send(sentence: string) {
  const box = within(dialog()!).getByLabelText('一句话描述');
  fireEvent.change(box, { target: { value: sentence } });
  fireEvent.keyDown(box, { key: 'Enter', ctrlKey: true });
}

it('a sentence becomes the five blocks in publish mode; the history gives it back without asking the model', async () => {
  const json = JSON.stringify(reply);
  chat.script(streamedReply([json.slice(0, 30), json.slice(30)]));
  render(<App />);
  await viewsLoaded();
  const card = document.querySelector('[data-workbench-card="一句话出稿"]') as HTMLElement;
  expect(card.querySelector('[data-badge-tone]')?.textContent).toBe('可跑');

  await openFromSwitcher();
  send('景德镇白瓷马克杯，350ml，卖 59');
  await waitFor(() => expect(dialog()).toBeNull());
  expect(mode()).toBe('publish');
  expect(latestDocumentSnapshot()?.doc).toBe(loadedDoc);
  expect(JSON.parse(chat.chats()[0].body).messages[1].content).toBe('一句话描述：景德镇白瓷马克杯，350ml，卖 59');
  // No picture: the image panel opens with its prompt; it is closed here.
  await screen.findByTestId('ai-image-panel');
  act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
  expect(document.querySelector('[data-ai-task-state="done"]')).toBeTruthy();

  // Back in the dialog: the finished task and the history entry.
  await openFromSwitcher();
  const progress = document.querySelector('[data-detail-progress]') as HTMLElement;
  expect(progress.dataset.detailProgressState).toBe('done');
  expect(within(progress).getByTestId('detail-progress-line').textContent).toBe('已完成');
  const history = within(dialog()!).getByTestId('detail-history');
  expect(history.textContent).toContain('景德镇白瓷马克杯，350ml，卖 59');
  const stored = () => JSON.parse(localStorage.getItem('velmora-detail-history') ?? '[]') as { id: string; detail: { link: string } }[];
  expect(stored().map((e) => [e.id, e.detail.link])).toEqual([['detail-1', '']]);

  // Something else in the document, then "再用" brings the detail back.
  act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
  await act(async () => void fireEvent.click(screen.getByText('文档')));
  await openFromSwitcher();
  fireEvent.click(within(dialog()!).getByText('再用'));
  expect(dialog()).toBeNull();
  expect(mode()).toBe('publish');
  expect(latestDocumentSnapshot()?.doc).toBe(loadedDoc);
  expect(stored().map((e) => e.id)).toEqual(['detail-2']);
  expect(chat.chats()).toHaveLength(1);
  expect(await screen.findByText(/^已载入 5 个区块（来自生成历史：没有重新调 AI，价格与描述可能已经过时）/)).toBeTruthy();
}, 60_000);

it('"去配置 AI" opens the AI settings; closing them brings the dialog back with the sentence and a status, once', async () => {
  render(<App />);
  // In a mode with a status bar, where the status shows.
  await act(async () => void fireEvent.click(screen.getByText('文档')));
  await openFromSwitcher();
  fireEvent.change(within(dialog()!).getByLabelText('一句话描述'), { target: { value: '手工皂 39' } });
  fireEvent.click(within(dialog()!).getByText('去配置 AI'));
  expect(dialog()).toBeNull();
  await viewsLoaded();
  fireEvent.click(within(screen.getByTestId('ai-connection-dialog')).getByText('关闭'));
  expect((within(dialog()!).getByLabelText('一句话描述') as HTMLTextAreaElement).value).toBe('手工皂 39');
  expect(screen.getAllByText('AI 配置页已关闭。回去点「生成并载入」就行，句子给你留着了。').length).toBeGreaterThan(0);

  // Opened the usual way afterwards, the settings close without the detail dialog.
  act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
  fireEvent.click(screen.getByTitle('AI 连接：配置你自己的 OpenAI 兼容端点'));
  await viewsLoaded();
  fireEvent.click(within(screen.getByTestId('ai-connection-dialog')).getByText('关闭'));
  expect(dialog()).toBeNull();
}, 60_000);

it('"取消" in the task strip reaches the generator: the request is dropped, the document stays', async () => {
  chat.script({ chunks: [sseData({ choices: [{ delta: { role: 'assistant' } }] }), deltaEvent('{"title":"')], stall: true });
  render(<App />);
  const before = latestDocumentSnapshot()?.doc;
  await openFromSwitcher();
  send('马克杯');
  const row = await waitFor(() => {
    const found = document.querySelector('[data-ai-task-bar] [data-ai-task-state="running"]') as HTMLElement | null;
    expect(found).toBeTruthy();
    return found!;
  });
  await waitFor(() => expect(chat.chats()).toHaveLength(1));
  fireEvent.click(within(row).getByText('取消'));
  await waitFor(() => expect((document.querySelector('[data-detail-progress]') as HTMLElement).dataset.detailProgressState).toBe('canceled'));
  await waitFor(() => expect(chat.chats()[0].cutByClient).toBe(true));
  expect(dialog()).toBeTruthy();
  expect(latestDocumentSnapshot()?.doc).toBe(before);
  expect(mode()).toBe('assistant');
}, 60_000);

// @vitest-environment jsdom
// The generator against a real chat endpoint and a real share-link service on
// loopback: what it loads, records and reports, and how a cancel reaches the
// request of the stage it comes in.
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deltaEvent, sseData, startChatServer, streamedReply, type ChatServer } from '../../tests/servers/chatServer.mjs';
import { startLinkServer, type LinkServer } from '../../tests/servers/linkServer.mjs';
import { saveLinkServiceConfig } from '../publish/share/linkConfig';
import type { ProductDetail } from '../publish/detail';
import { saveLlmConfig } from './aiSettings';
import { streamCutMessage } from './fetchErrors';
import { useAiTasks } from './useAiTasks';
import { detailStages, linkFailureRemark, noAdminKeyRemark, noChatKeyMessage, useDetailGenerator } from './useDetailGenerator';

let chat: ChatServer;
let links: LinkServer;
// Real requests on a machine shared with other builds can take a while.
const slow = { timeout: 15_000 };

beforeAll(async () => {
  chat = await startChatServer({ key: 'sk-detail' });
  links = await startLinkServer({ key: 'link-key' });
});
afterAll(async () => {
  await chat.close();
  await links.close();
});

const reply = JSON.stringify({ title: '白瓷马克杯', price: '59', description: '350ml，带木盖和勺。', image: '', imageAlt: '白瓷杯，浅木桌面' });
/** The reply in three pieces, as a model streams it. */
const pieces = [reply.slice(0, 20), reply.slice(20, 50), reply.slice(50)];

/** A stream that sends one piece and then never ends. */
const stalled = { chunks: [sseData({ choices: [{ delta: { role: 'assistant' } }] }), deltaEvent('{"title":"')], stall: true };

function useKey(apiKey = chat.key) {
  saveLlmConfig({ baseUrl: chat.url, apiKey, model: 'test-model', temperature: 0.7, maxTokens: 512 });
}

afterEach(cleanup);
beforeEach(async () => {
  localStorage.clear();
  chat.requests.length = 0;
  links.requests.length = 0;
  useKey();
  await saveLinkServiceConfig({ serviceUrl: links.url, adminKey: '' });
});

function mount() {
  const onReady = vi.fn<(detail: ProductDetail, remark: string | null) => void>();
  const onRecord = vi.fn<(sentence: string, detail: ProductDetail) => void>();
  const onDone = vi.fn();
  const view = renderHook(() => {
    const tasks = useAiTasks();
    return { tasks, gen: useDetailGenerator({ tasks, onReady, onRecord, onDone }) };
  });
  return { ...view, onReady, onRecord, onDone };
}

/** Starts a run inside act and hands back its answer's promise. */
function start(view: ReturnType<typeof mount>, sentence: string): Promise<string | null> {
  let answer!: Promise<string | null>;
  act(() => {
    answer = view.result.current.gen.run(sentence);
  });
  return answer;
}

async function finished(answer: Promise<string | null>): Promise<string | null> {
  let value: string | null = null;
  await act(async () => {
    value = await answer;
  });
  return value;
}

describe('before a task', () => {
  it.each([
    ['a blank sentence', ' \n ', () => {}, '先写一句要生成什么'],
    ['no chat key', '杯子', () => useKey(''), noChatKeyMessage],
  ])('%s: a message, no task, nothing sent', async (_, sentence, arrange, message) => {
    arrange();
    const view = mount();
    expect(await finished(start(view, sentence))).toBe(message);
    expect(view.result.current.tasks.list).toEqual([]);
    expect(view.result.current.gen.task).toBeNull();
    expect(chat.chats()).toHaveLength(0);
  });
});

describe('a run', () => {
  it('without an admin key: loaded with the remark, recorded, the task done; the snippet is the newest piece', async () => {
    // A pause after the second piece, while the snippet is looked at.
    const [role, ...rest] = streamedReply([pieces[2]]).chunks ?? [];
    chat.script({ chunks: [role, deltaEvent(pieces[0]), deltaEvent(pieces[1]), { delayMs: 1500 }, ...rest] });
    const view = mount();
    const answer = start(view, '  景德镇白瓷马克杯，卖 59  ');
    await waitFor(() => expect(view.result.current.gen.task?.snippet).toBe(pieces[1].slice(-60)), slow);
    expect(view.result.current.gen).toMatchObject({ running: true, task: { kind: 'detail', title: '一句话生成商品详情', stage: detailStages.parsing } });
    expect(await finished(answer)).toBeNull();

    const detail = { title: '白瓷马克杯', price: '￥59', description: '350ml，带木盖和勺。', imageSrc: '', imageAlt: '白瓷杯，浅木桌面', link: '' };
    expect(view.onRecord.mock.calls).toEqual([['景德镇白瓷马克杯，卖 59', detail]]);
    expect(view.onReady.mock.calls).toEqual([[detail, noAdminKeyRemark]]);
    expect(view.onDone).toHaveBeenCalledTimes(1);
    expect(view.result.current.gen).toMatchObject({ running: false, task: { state: 'done', note: `已载入 5 个区块（${noAdminKeyRemark}）` } });
    expect(links.requests).toHaveLength(0);
    const sent = JSON.parse(chat.chats()[0].body);
    expect(sent.messages[1]).toEqual({ role: 'user', content: '一句话描述：景德镇白瓷马克杯，卖 59' });
  });

  it('with an admin key: the page is made, its link reaches the document but not the history', async () => {
    await saveLinkServiceConfig({ serviceUrl: links.url + '/', adminKey: 'link-key' });
    chat.script(streamedReply(pieces));
    const view = mount();
    expect(await finished(start(view, '马克杯'))).toBeNull();
    expect(links.requests).toHaveLength(1);
    expect(links.requests[0]).toMatchObject({ path: '/api/links', key: 'link-key', body: { title: '白瓷马克杯' } });
    expect(links.requests[0].body?.html).toContain('350ml，带木盖和勺。');
    const [[loaded, remark]] = view.onReady.mock.calls;
    expect(loaded.link).toMatch(/^https:\/\/share\.test\/p\/d\d+$/);
    expect(remark).toBeNull();
    expect(view.onRecord.mock.calls[0][1].link).toBe('');
    expect(view.result.current.gen.task).toMatchObject({ state: 'done', note: '已载入 5 个区块' });
  });

  it('a link the service refuses: still loaded, with the failure in the remark', async () => {
    await saveLinkServiceConfig({ serviceUrl: links.url, adminKey: 'wrong-key' });
    chat.script(streamedReply(pieces));
    const view = mount();
    expect(await finished(start(view, '马克杯'))).toBeNull();
    const remark = linkFailureRemark('管理密钥不被接受（HTTP 401）。检查是否复制完整');
    expect(view.onReady.mock.calls[0][1]).toBe(remark);
    expect(view.onReady.mock.calls[0][0].link).toBe('');
    expect(view.result.current.gen.task?.note).toBe(`已载入 5 个区块（${remark}）`);
    expect(JSON.stringify(view.result.current.tasks.list)).not.toContain('wrong-key');
  });

  it.each([
    ['the key refused', { status: 401, chunks: ['{"error":{"message":"bad"}}'], contentType: 'application/json', anyKey: true }, 'Key 不被接受（HTTP 401）'],
    ['a reply without JSON', streamedReply(['抱歉，', '我只会聊天']), 'AI 没按格式回 JSON，没法自动拆块。原话：抱歉，我只会聊天'],
    ['an object without title and description', streamedReply(['{"price":"9"}']), 'AI 回的内容里找不到标题和描述。原话：{"price":"9"}'],
    // Half a JSON object is not "the model answered badly": the answer never ended.
    ['the stream cut after half the object', { chunks: [deltaEvent(pieces[0]), { delayMs: 20 }, deltaEvent(pieces[1])], cut: true }, streamCutMessage],
    ['the stream ended without its end marker', { chunks: [deltaEvent(pieces[0]), { delayMs: 20 }, deltaEvent(pieces[1])] }, streamCutMessage],
  ])('%s: the task fails with the message, nothing loaded', async (_, plan, message) => {
    chat.script(plan);
    const view = mount();
    expect(await finished(start(view, '马克杯'))).toBe(message);
    expect(view.result.current.gen.task).toMatchObject({ state: 'failed', note: message });
    expect(view.onReady).not.toHaveBeenCalled();
    expect(view.onRecord).not.toHaveBeenCalled();
    expect(view.onDone).not.toHaveBeenCalled();
  });
});

describe('cancel', () => {
  it('while the reply streams: canceled, the request dropped, nothing loaded or recorded', async () => {
    chat.script(stalled);
    const view = mount();
    const answer = start(view, '马克杯');
    await waitFor(() => expect(view.result.current.gen.task?.snippet).toBe('{"title":"'), slow);
    act(() => view.result.current.gen.cancel());
    expect(await finished(answer)).toBeNull();
    expect(view.result.current.gen.task).toMatchObject({ state: 'canceled', note: '已取消' });
    expect(view.onReady).not.toHaveBeenCalled();
    expect(view.onRecord).not.toHaveBeenCalled();
    await waitFor(() => expect(chat.chats()[0].cutByClient).toBe(true), slow);
  });

  it('while the link is made: the link request is abandoned and the run ends canceled', async () => {
    await saveLinkServiceConfig({ serviceUrl: links.url, adminKey: 'link-key' });
    links.script('stall');
    chat.script(streamedReply(pieces));
    const view = mount();
    const answer = start(view, '马克杯');
    await waitFor(() => expect(view.result.current.gen.task?.stage).toBe(detailStages.linking), slow);
    await waitFor(() => expect(links.requests).toHaveLength(1), slow);
    act(() => view.result.current.gen.cancel());
    expect(await finished(answer)).toBeNull();
    expect(view.result.current.gen.task).toMatchObject({ state: 'canceled', note: '已取消' });
    expect(view.onReady).not.toHaveBeenCalled();
    expect(view.onRecord).not.toHaveBeenCalled();
    expect(view.onDone).not.toHaveBeenCalled();
    await waitFor(() => expect(links.requests[0].closedEarly).toBe(true), slow);
  });

  it('two runs back to back, the first cancelled late: its end leaves the second cancellable', async () => {
    chat.script(stalled, stalled);
    const view = mount();
    const first = start(view, '第一句');
    await waitFor(() => expect(view.result.current.gen.task?.snippet).not.toBe(''), slow);
    const firstId = view.result.current.gen.task!.id;
    // The cancel is seen by the first run only after the second has started.
    act(() => view.result.current.gen.cancel());
    const second = start(view, '第二句');
    expect(await finished(first)).toBeNull();
    const secondId = view.result.current.gen.task!.id;
    expect(secondId).not.toBe(firstId);
    expect(view.result.current.gen.running).toBe(true);

    act(() => view.result.current.gen.cancel());
    expect(await finished(second)).toBeNull();
    const states = Object.fromEntries(view.result.current.tasks.list.map((t) => [t.id, t.state]));
    expect(states).toEqual({ [firstId]: 'canceled', [secondId]: 'canceled' });
  });

  it('a newer run takes over: the older one ends with its own outcome and the newer stays current', async () => {
    const slowReply = streamedReply(pieces, { delayMs: 300 });
    chat.script(slowReply, stalled);
    const view = mount();
    const first = start(view, '第一句');
    const firstId = view.result.current.gen.task!.id;
    // The endpoint answers in the order the requests arrive.
    await waitFor(() => expect(chat.chats()).toHaveLength(1), slow);
    const second = start(view, '第二句');
    const secondId = view.result.current.gen.task!.id;
    expect(await finished(first)).toBeNull();
    expect(view.result.current.gen.task).toMatchObject({ id: secondId, state: 'running' });
    expect(view.result.current.tasks.list.find((t) => t.id === firstId)?.state).toBe('done');
    act(() => view.result.current.gen.cancel());
    expect(await finished(second)).toBeNull();
    expect(view.result.current.gen.task?.state).toBe('canceled');
    expect(view.onRecord.mock.calls.map((c) => c[0])).toEqual(['第一句']);
  });
});

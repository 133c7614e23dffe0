// @vitest-environment jsdom
// The rewrite panel's states against a chat double that answers with the
// chat client's result kinds and honours the abort signal, then the real
// client against a loopback endpoint.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { deltaEvent, startChatServer, streamedReply, type ChatServer } from '../../../tests/servers/chatServer.mjs';
import { streamCutMessage } from '../../ai/fetchErrors';
import { parseBlocks, type Block } from '../../blocks';
import { defaultLlmConfig, llmFailure, streamChat, type ChatMessage, type ChatReply, type LlmConfig, type LlmResult } from '../../ai';
import { emptyFitMessage, RewritePanel } from './RewritePanel';

afterEach(cleanup);

const config: LlmConfig = { ...defaultLlmConfig, baseUrl: 'http://127.0.0.1:9/v1', apiKey: 'sk-test', model: 'm' };
const blocks = parseBlocks('# 保温杯\n\n不锈钢内胆，保温十二小时。\n\n---\n');
const paragraph = blocks[1];

interface Call {
  messages: ChatMessage[];
  options: { timeoutMs?: number; signal?: AbortSignal };
  answer: (result: LlmResult<ChatReply>) => void;
}

/** A chat client whose answers the test gives; an abort ends the call as the client does. */
function chatDouble() {
  const calls: Call[] = [];
  const chat = vi.fn((_config: LlmConfig, messages: ChatMessage[], options: Call['options'] = {}) =>
    new Promise<LlmResult<ChatReply>>((resolve) => {
      const call: Call = { messages, options, answer: resolve };
      calls.push(call);
      options.signal?.addEventListener('abort', () => resolve(llmFailure('timeout', `请求超时或被取消（上限 ${options.timeoutMs}ms）`)));
    }),
  );
  return { calls, chat: chat as unknown as typeof streamChat };
}

const reply = (content: string): LlmResult<ChatReply> => ({ ok: true, data: { content, model: 'm', elapsed_ms: 5 } });

function mount(
  block: Block = paragraph,
  overrides: { readConfig?: () => LlmConfig; chat?: typeof streamChat; keyArriving?: () => Promise<void> | null } = {},
) {
  const onApply = vi.fn();
  const onClose = vi.fn();
  const double = chatDouble();
  const view = render(<RewritePanel block={block} blocks={blocks} onApply={onApply} onClose={onClose} readConfig={() => config} chat={double.chat} {...overrides} />);
  const panel = () => view.container.querySelector('[data-rewrite-panel]')!;
  return { ...double, onApply, onClose, view, panel };
}

describe('the rewrite panel with a chat double', () => {
  it('opens on the first action of the type with the hint, and shows an empty block as such', () => {
    const empty = { ...paragraph, text: '' };
    mount(empty);
    expect(screen.getByText('润色通顺').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText('生成在这里预览，正文不会直接改')).toBeTruthy();
    expect(screen.getByText('（这一块还是空的，模型只能凭上下文写）')).toBeTruthy();
    expect(screen.getByText('AI 重写这一块 · 正文')).toBeTruthy();
  });

  it('sends the chosen action with the time limit, then previews and applies the fitted answer', async () => {
    const { calls, onApply, onClose, panel } = mount();
    fireEvent.click(screen.getByText('加使用场景'));
    expect(calls).toHaveLength(0);
    fireEvent.click(screen.getByText('生成一版'));
    expect(panel().getAttribute('data-rewrite-panel')).toBe('running');
    expect(screen.getByText(/^停下（已等 0s）$/)).toBeTruthy();
    expect(calls).toHaveLength(1);
    expect(calls[0].options.timeoutMs).toBe(60_000);
    expect(calls[0].messages[1].content).toContain('改写要求：在原意不变的前提下补一句使用场景');
    await act(async () => calls[0].answer(reply('改写后：“早上通勤  带上它，到公司还烫嘴。”')));
    expect(panel().getAttribute('data-rewrite-panel')).toBe('ready');
    expect(screen.getByText('新版本 · 加使用场景')).toBeTruthy();
    expect(screen.getByText('早上通勤 带上它，到公司还烫嘴。')).toBeTruthy();
    expect(screen.getByText('换一版')).toBeTruthy();
    expect(screen.getByText('应用后 Ctrl+Z 能撤回')).toBeTruthy();
    fireEvent.click(screen.getByText('应用这一版'));
    expect(onApply).toHaveBeenCalledWith({ text: '早上通勤 带上它，到公司还烫嘴。' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('stops with the time-limit text and offers a retry', async () => {
    const { calls, panel } = mount();
    fireEvent.click(screen.getByText('生成一版'));
    await act(async () => fireEvent.click(screen.getByText(/^停下/)));
    expect(calls[0].options.signal?.aborted).toBe(true);
    expect(panel().getAttribute('data-rewrite-panel')).toBe('idle');
    expect(screen.getByRole('alert').textContent).toBe('请求超时或被取消（上限 60000ms）');
    expect(screen.getByText('重试')).toBeTruthy();
  });

  it('ignores a second run while one is going', async () => {
    const { calls } = mount();
    const input = screen.getByPlaceholderText('补充要求（可空，比如：别用感叹号）');
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(calls).toHaveLength(1);
    expect((input as HTMLInputElement).disabled).toBe(true);
    await act(async () => calls[0].answer(reply('好')));
  });

  it('drops an answer that comes after the panel closed, and aborts it', async () => {
    const { calls, onApply, view } = mount();
    fireEvent.click(screen.getByText('生成一版'));
    const { answer, options } = calls[0];
    view.unmount();
    expect(options.signal?.aborted).toBe(true);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => answer(reply('迟到的答案')));
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
    expect(onApply).not.toHaveBeenCalled();
  });

  it.each([
    [llmFailure('auth', 'Key 不被接受（HTTP 401）')],
    [llmFailure('http', '端点返回 HTTP 500：boom')],
    [llmFailure('http', '端点在流里回了错误：quota')],
    [llmFailure('empty', '端点回了空内容。可能是模型名写错，或该端点不支持这个模型')],
    [llmFailure('network', '连不上端点。可能是：代理没启动、端口不对，或被浏览器安全策略（CSP）拦了')],
    [reply('```\n```')],
    [reply('  \n ')],
  ])('shows a failure and keeps the action and the request: %j', async (result) => {
    const { calls, panel, onApply } = mount();
    fireEvent.click(screen.getByText('写短一点'));
    fireEvent.change(screen.getByPlaceholderText('补充要求（可空，比如：别用感叹号）'), { target: { value: '别用感叹号' } });
    fireEvent.click(screen.getByText('生成一版'));
    await act(async () => calls[0].answer(result));
    expect(panel().getAttribute('data-rewrite-panel')).toBe('idle');
    expect(screen.getByRole('alert').textContent).toBe(result.ok ? emptyFitMessage : result.message);
    expect(screen.getByText('写短一点').getAttribute('aria-pressed')).toBe('true');
    expect((screen.getByPlaceholderText('补充要求（可空，比如：别用感叹号）') as HTMLInputElement).value).toBe('别用感叹号');
    expect(screen.getByText('重试')).toBeTruthy();
    expect(onApply).not.toHaveBeenCalled();
  });

  it('asks for the settings before sending anything', () => {
    const { calls } = mount(paragraph, { readConfig: () => ({ ...config, apiKey: ' ' }) });
    fireEvent.click(screen.getByText('生成一版'));
    expect(calls).toHaveLength(0);
    expect(screen.getByRole('alert').textContent).toBe('还没填 AI 通道 Key。去「AI 通道」面板填一次，之后就能一直用');
    expect(screen.getByText('生成一版')).toBeTruthy();
  });

  it('waits for a key still on its way from the secret store, and sends with it', async () => {
    let key = '';
    let arrive = () => {};
    const arriving = new Promise<void>((resolve) => (arrive = resolve));
    const { calls, panel } = mount(paragraph, { readConfig: () => ({ ...config, apiKey: key }), keyArriving: () => arriving });
    fireEvent.click(screen.getByText('生成一版'));
    expect(panel().getAttribute('data-rewrite-panel')).toBe('running');
    expect(screen.queryByRole('alert')).toBeNull();
    key = 'sk-stored';
    await act(async () => arrive());
    expect(calls).toHaveLength(1);
    await act(async () => calls[0].answer(reply('不锈钢内胆，十二小时保温。')));
    expect(panel().getAttribute('data-rewrite-panel')).toBe('ready');
  });

  it('sends nothing when the panel is closed while the key is on its way', async () => {
    let arrive = () => {};
    const arriving = new Promise<void>((resolve) => (arrive = resolve));
    const { calls, view } = mount(paragraph, { keyArriving: () => arriving });
    fireEvent.click(screen.getByText('生成一版'));
    view.unmount();
    await act(async () => arrive());
    expect(calls).toHaveLength(0);
  });

  it('rewrites an image caption and never its address', async () => {
    const image = parseBlocks('![旧图注](/home/u/a.png)\n')[0];
    const { calls, onApply } = mount(image);
    expect(screen.queryByText('润色通顺')).toBeNull();
    fireEvent.click(screen.getByText('生成一版'));
    await act(async () => calls[0].answer(reply('白色保温杯立在木桌上')));
    fireEvent.click(screen.getByText('应用这一版'));
    expect(onApply).toHaveBeenCalledWith({ alt: '白色保温杯立在木桌上' });
  });

  it('closes on Escape while it is the topmost layer', () => {
    const { onClose } = mount();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('the rewrite panel against a loopback endpoint', () => {
  let server: ChatServer;
  beforeAll(async () => {
    server = await startChatServer({ key: 'sk-loop' });
  });
  afterAll(() => server.close());
  const loopConfig = () => ({ ...config, baseUrl: server.url, apiKey: 'sk-loop', model: 'test-model' });

  it('streams an answer into the preview', async () => {
    server.script(streamedReply(['改写：', '「不锈钢内胆，', '一杯热水能', '暖一整天。」']));
    const { panel } = mount(paragraph, { readConfig: loopConfig, chat: streamChat });
    fireEvent.click(screen.getByText('生成一版'));
    await waitFor(() => expect(panel().getAttribute('data-rewrite-panel')).toBe('ready'), { timeout: 20_000 });
    expect(screen.getByText('不锈钢内胆，一杯热水能暖一整天。')).toBeTruthy();
    const sent = JSON.parse(server.chats().at(-1)!.body);
    expect(sent.messages.map((m: ChatMessage) => m.role)).toEqual(['system', 'user']);
  });

  it('a stream cut off partway is an error: nothing offered to apply', async () => {
    server.script({ chunks: [deltaEvent('改写：「不锈钢'), { delayMs: 20 }, deltaEvent('内胆，')], cut: true });
    const { panel } = mount(paragraph, { readConfig: loopConfig, chat: streamChat });
    fireEvent.click(screen.getByText('生成一版'));
    await waitFor(() => expect(screen.queryByRole('alert')?.textContent).toBe(streamCutMessage), { timeout: 20_000 });
    expect(panel().getAttribute('data-rewrite-panel')).toBe('idle');
    expect(screen.queryByText('应用这一版')).toBeNull();
  });

  it('shows a refused key in the client’s words', async () => {
    const { panel } = mount(paragraph, { readConfig: () => ({ ...loopConfig(), apiKey: 'sk-wrong' }), chat: streamChat });
    fireEvent.click(screen.getByText('生成一版'));
    await waitFor(() => expect(screen.queryByRole('alert')?.textContent).toBe('Key 不被接受（HTTP 401）'), { timeout: 20_000 });
    expect(panel().getAttribute('data-rewrite-panel')).toBe('idle');
  });

  it('stops a stalled stream at once and reports the time limit', async () => {
    server.script({ chunks: [], stall: true });
    const { panel } = mount(paragraph, { readConfig: loopConfig, chat: streamChat });
    fireEvent.click(screen.getByText('生成一版'));
    await waitFor(() => expect(server.chats().at(-1)?.finished === false).toBe(true), { timeout: 20_000 });
    fireEvent.click(screen.getByText(/^停下/));
    expect(panel().getAttribute('data-rewrite-panel')).toBe('idle');
    await waitFor(() => expect(screen.queryByRole('alert')?.textContent).toBe('请求超时或被取消（上限 60000ms）'), { timeout: 20_000 });
  });
});

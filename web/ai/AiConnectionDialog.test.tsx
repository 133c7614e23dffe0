// @vitest-environment jsdom
// The dialog against a real endpoint on loopback; detection against files in a
// temporary home read through a stand-in page bridge.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installPageBridge, removePageBridge } from './testing/pageBridge';
import { deltaEvent, startChatServer, type ChatServer } from '../../tests/servers/chatServer.mjs';
import { streamCutMessage } from './fetchErrors';
import { streamTailChars } from './streamTail';

type Dialog = typeof import('./AiConnectionDialog');
type Settings = typeof import('./aiSettings');

const configKey = 'velmora-ai-config';
// Real requests on a machine shared with other builds can take a while.
configure({ asyncUtilTimeout: 8000 });
let server: ChatServer;
let home: string;

beforeAll(async () => {
  server = await startChatServer({ key: 'sk-dialog', models: ['alpha', 'beta'] });
});
afterAll(() => server.close());
beforeEach(() => {
  localStorage.clear();
  server.requests.length = 0;
  home = mkdtempSync(join(tmpdir(), 'velmora-dialog-home-'));
});
afterEach(() => {
  cleanup();
  removePageBridge();
  rmSync(home, { recursive: true, force: true });
});

// The host's home-folder and file commands over the temporary home.
function installDesktop() {
  installPageBridge((cmd, args) => {
    if (cmd === 'home_dir_cmd') return home;
    if (cmd === 'read_text_file_cmd') {
      try {
        return readFileSync(args.path, 'utf8');
      } catch {
        return null;
      }
    }
    if (cmd === 'read_secret_cmd') return null;
    if (cmd === 'write_secret_cmd' || cmd === 'delete_secret_cmd') return null;
    throw `Command ${cmd} not found`;
  });
}

async function open(stored?: unknown): Promise<{ d: Dialog; s: Settings; onClose: ReturnType<typeof vi.fn> }> {
  if (stored !== undefined) localStorage.setItem(configKey, JSON.stringify(stored));
  vi.resetModules();
  const s = await import('./aiSettings');
  const d = await import('./AiConnectionDialog');
  const onClose = vi.fn();
  render(<d.AiConnectionDialog onClose={onClose} />);
  return { d, s, onClose };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });
const storedLlm = () => JSON.parse(localStorage.getItem(configKey) ?? '{}').llm;
const llm = (change: object = {}) => ({ llm: { baseUrl: server.url, model: 'alpha', temperature: 0.7, maxTokens: 2048, ...change } });

describe('editing saves every change', () => {
  it('a base URL with a trailing slash is saved without it while the field keeps what was typed', async () => {
    await open();
    expect(field('Base URL').value).toBe('http://127.0.0.1:18900/v1');
    type('Base URL', 'http://127.0.0.1:9/v1/');
    expect(field('Base URL').value).toBe('http://127.0.0.1:9/v1/');
    expect(storedLlm().baseUrl).toBe('http://127.0.0.1:9/v1');
  });

  it.each([
    ['最大输出', '', 'maxTokens', 512],
    ['最大输出', '0', 'maxTokens', 512],
    ['最大输出', '100.4', 'maxTokens', 100],
    ['温度', '', 'temperature', 0],
    ['温度', '5', 'temperature', 5],
  ])('%s %j stores %s = %s', async (name, value, member, expected) => {
    const { s } = await open();
    type(name, value);
    expect(field(name).value).toBe(value);
    expect(storedLlm()[member]).toBe(expected);
    if (member === 'temperature' && expected === 5) expect(s.readLlmConfig().temperature).toBe(2);
  });

  it('the key: hidden as dots until "查看", kept out of local storage, "清空" empties it', async () => {
    const { s } = await open();
    expect(field('API Key').type).toBe('password');
    type('API Key', ' sk-typed ');
    expect(s.readLlmConfig().apiKey).toBe('sk-typed');
    fireEvent.click(screen.getByRole('button', { name: '查看' }));
    expect(field('API Key').type).toBe('text');
    fireEvent.click(screen.getByRole('button', { name: '隐藏' }));
    expect(field('API Key').type).toBe('password');
    expect(JSON.stringify({ ...localStorage })).not.toContain('sk-typed');
    fireEvent.click(screen.getByRole('button', { name: '清空' }));
    expect(field('API Key').value).toBe('');
    expect(s.readLlmConfig().apiKey).toBe('');
  });

  it('Escape and "关闭" call onClose', async () => {
    const { onClose } = await open();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe('the connection test', () => {
  it('lists the models; a pick saves at once and is highlighted', async () => {
    await open(llm());
    type('API Key', server.key);
    fireEvent.click(screen.getByRole('button', { name: '测试连接' }));
    expect(await screen.findByText('通了，端点上有 2 个模型')).toBeTruthy();
    const beta = screen.getByRole('button', { name: 'beta' });
    expect(beta.getAttribute('aria-pressed')).toBe('false');
    expect(screen.getByRole('button', { name: 'alpha' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(beta);
    expect(storedLlm().model).toBe('beta');
    expect(field('模型名').value).toBe('beta');
    expect(screen.getByRole('button', { name: 'beta' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('works without a key and says so; send stays disabled with the hint line', async () => {
    await open(llm());
    fireEvent.click(screen.getByRole('button', { name: '测试连接' }));
    expect(await screen.findByText('还没填 API Key')).toBeTruthy();
    expect((screen.getByRole('button', { name: '发送' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText(/还没填 Key，发不了。/)).toBeTruthy();
  });

  it('is disabled without a URL', async () => {
    await open(llm({ baseUrl: '' }));
    expect((screen.getByRole('button', { name: '测试连接' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('an endpoint with no models: "0 个模型" and no model buttons; a failed test clears the list', async () => {
    const empty = await startChatServer({ key: 'k0', models: [] });
    try {
      await open(llm({ baseUrl: empty.url }));
      type('API Key', 'k0');
      fireEvent.click(screen.getByRole('button', { name: '测试连接' }));
      expect(await screen.findByText('通了，端点上有 0 个模型')).toBeTruthy();
      expect(screen.queryByTestId('ai-model-list')).toBeNull();
    } finally {
      await empty.close();
    }
    fireEvent.click(screen.getByRole('button', { name: '测试连接' }));
    expect((await screen.findByTestId('ai-connection-status')).textContent).toMatch(/^连不上端点。.*（探测耗时 \d+ms）$/);
  });
});

describe('the test chat', () => {
  it('streams the reply and ends with the model, the time and the text', async () => {
    await open(llm());
    type('API Key', server.key);
    fireEvent.click(screen.getByRole('button', { name: '发送' }));
    expect(screen.getByRole('button', { name: /^等待中 0s$/ })).toBeTruthy();
    const result = await screen.findByTestId('ai-test-chat-result');
    expect(result.textContent).toMatch(/^\[test-model\] \d+ms —— 你好，我是回环测试模型。$/);
    expect(result.getAttribute('data-ok')).toBe('true');
    expect(JSON.parse(server.chats()[0].body).messages).toEqual([{ role: 'user', content: '用一句话介绍你自己。' }]);
  });

  it('shows the pieces while they arrive, and the waiting text before the first one', async () => {
    server.script({ chunks: [{ delayMs: 700 }, deltaEvent('慢慢'), { delayMs: 300 }, deltaEvent('来'), 'data: [DONE]\n\n'] });
    await open(llm());
    type('API Key', server.key);
    fireEvent.click(screen.getByRole('button', { name: '发送' }));
    expect(screen.getByTestId('ai-test-chat-live').textContent).toBe('已等待 0s，首字可能较慢…');
    await waitFor(() => expect(screen.getByTestId('ai-test-chat-live').textContent).toBe('慢慢'), { timeout: 8000 });
    expect((await screen.findByTestId('ai-test-chat-result')).textContent).toMatch(/—— 慢慢来$/);
  });

  it('a reply that stops without its end marker is a failure, in amber, not the half sentence in green', async () => {
    server.script({ chunks: [deltaEvent('我是一个'), { delayMs: 50 }, deltaEvent('半截')] });
    await open(llm());
    type('API Key', server.key);
    fireEvent.click(screen.getByRole('button', { name: '发送' }));
    const result = await screen.findByTestId('ai-test-chat-result');
    expect(result.textContent).toBe(streamCutMessage);
    expect(result.getAttribute('data-ok')).toBe('false');
  });

  it('thousands of pieces at once: the live box holds only the end of the reply, the result quotes its start', async () => {
    const pieces = Array.from({ length: 6000 }, (_, i) => String.fromCharCode(0x4e00 + (i % 500)));
    server.script({ chunks: [pieces.map((p) => deltaEvent(p)).join(''), { delayMs: 100 }, deltaEvent('尾'), { delayMs: 4000 }, 'data: [DONE]\n\n'] });
    await open(llm());
    type('API Key', server.key);
    fireEvent.click(screen.getByRole('button', { name: '发送' }));
    await waitFor(() => expect(screen.getByTestId('ai-test-chat-live').textContent).toMatch(/尾$/));
    const live = screen.getByTestId('ai-test-chat-live').textContent ?? '';
    expect(live.startsWith('…')).toBe(true);
    expect(live.length).toBeLessThanOrEqual(streamTailChars + 1);
    const result = await screen.findByTestId('ai-test-chat-result');
    expect(result.textContent).toMatch(new RegExp(`—— ${pieces.slice(0, 20).join('')}.*…（共 6001 字）$`));
  });

  it('a failure is the client\'s message, in amber', async () => {
    server.script({ status: 404, contentType: 'text/plain', chunks: ['model not found'] });
    await open(llm());
    type('API Key', server.key);
    fireEvent.click(screen.getByRole('button', { name: '发送' }));
    const result = await screen.findByTestId('ai-test-chat-result');
    expect(result.textContent).toBe('端点返回 HTTP 404：model not found');
    expect(result.getAttribute('data-ok')).toBe('false');
  });

  it('closing the dialog during a chat stops the request, and nothing reaches the closed dialog', async () => {
    const errors = vi.spyOn(console, 'error');
    server.script({ chunks: [deltaEvent('一半')], stall: true });
    await open(llm());
    type('API Key', server.key);
    fireEvent.click(screen.getByRole('button', { name: '发送' }));
    await waitFor(() => expect(screen.getByTestId('ai-test-chat-live').textContent).toBe('一半'));
    cleanup();
    const [sent] = server.chats();
    await waitFor(() => expect(sent.cutByClient).toBe(true));
    await act(() => new Promise((r) => setTimeout(r, 700)));
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
    // Reopened: the saved settings, no result, no model list.
    await open();
    expect(field('Base URL').value).toBe(server.url);
    expect(screen.queryByTestId('ai-test-chat-result')).toBeNull();
    expect(screen.queryByTestId('ai-model-list')).toBeNull();
  });
});

describe('detection', () => {
  it('off the desktop: the no-home message; the button reads "再试一次" from the first attempt', async () => {
    await open();
    const button = screen.getByRole('button', { name: /检测本机已装的免费模型服务/ });
    expect(button.textContent).toContain('检测 →');
    fireEvent.click(button);
    expect(button.textContent).toContain('再试一次');
    expect(await screen.findByText('这台环境读不到本机路径，手填下面的三项就行。')).toBeTruthy();
  });

  it('nothing installed: the not-found message', async () => {
    installDesktop();
    await open();
    fireEvent.click(screen.getByRole('button', { name: /检测本机已装的免费模型服务/ }));
    expect(await screen.findByText(/^本机没找到已装的免费模型服务。/)).toBeTruthy();
  });

  it('a found service fills nothing until "填入地址与 Key"; the key is never shown in the box', async () => {
    mkdirSync(join(home, '.tarnovel'), { recursive: true });
    writeFileSync(join(home, '.tarnovel', 'settings.json'), JSON.stringify({ forwardKey: ' fk-local ', standalonePort: 18999 }));
    installDesktop();
    const { s } = await open(llm({ baseUrl: 'http://127.0.0.1:1/v1' }));
    fireEvent.click(screen.getByRole('button', { name: /检测本机已装的免费模型服务/ }));
    const box = await screen.findByTestId('ai-detected-service');
    expect(box.textContent).toContain('本机免费模型服务');
    expect(box.textContent).toContain('http://127.0.0.1:18999/v1');
    expect(box.textContent).not.toContain('fk-local');
    expect(field('Base URL').value).toBe('http://127.0.0.1:1/v1');
    expect(s.readLlmConfig().apiKey).toBe('');
    fireEvent.click(screen.getByRole('button', { name: '填入地址与 Key' }));
    expect(field('Base URL').value).toBe('http://127.0.0.1:18999/v1');
    expect(s.readLlmConfig()).toMatchObject({ baseUrl: 'http://127.0.0.1:18999/v1', apiKey: 'fk-local', model: 'alpha' });
    // A repeat that finds nothing brings the button back.
    rmSync(join(home, '.tarnovel'), { recursive: true });
    fireEvent.click(screen.getByRole('button', { name: '重新检测' }));
    expect((await screen.findByRole('button', { name: /检测本机已装的免费模型服务/ })).textContent).toContain('再试一次');
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deleteSecret, readSecret, writeSecret } from '../../host/secrets';
import { storageKeys } from '../../host/storage';
import { QrDialog } from '../qr/QrDialog';
import { LinkDialog } from './LinkDialog';
import { linkAdminKeySecretName } from './linkConfig';
import { markdownLink } from './linkMarkdown';
import { LinkPanel } from './LinkPanel';

let server: Server;
let base: string;
const uploads: { key: string | undefined; body: string }[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      uploads.push({ key: req.headers['x-admin-key'] as string | undefined, body });
      const good = req.headers['x-admin-key'] === 'right-key';
      res.writeHead(good ? 200 : 401, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(good ? { ok: true, id: 'x1', url: 'https://s.test/x1' } : { ok: false }));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  server.closeAllConnections();
  await new Promise<void>((resolve) => server.close(() => resolve()));
});

beforeEach(async () => {
  localStorage.clear();
  uploads.length = 0;
  await deleteSecret(linkAdminKeySecretName);
});

afterEach(cleanup);

function panel(props: Partial<Parameters<typeof LinkPanel>[0]> = {}) {
  const onInsert = vi.fn();
  const view = render(<LinkPanel title="周末活动" html="<p>正文</p>" onClose={() => {}} onInsert={onInsert} {...props} />);
  return { view, onInsert };
}

const keyField = () => screen.getByPlaceholderText('粘贴服务端给的密钥');

describe('the link panel', () => {
  it('keeps the settings while the key is typed, stores it whole, and hides them when the focus leaves', async () => {
    localStorage.setItem(storageKeys.velmoraAiConfig, JSON.stringify({ llm: { model: 'm' }, link: { serviceUrl: base } }));
    panel();
    const field = await screen.findByPlaceholderText('粘贴服务端给的密钥');
    expect(field.getAttribute('type')).toBe('password');
    act(() => field.focus());
    for (const typed of ['r', 'ri', 'right-key']) fireEvent.change(keyField(), { target: { value: typed } });
    expect(screen.getByTestId('link-settings')).toBeTruthy();
    await waitFor(async () => expect(await readSecret(linkAdminKeySecretName)).toBe('right-key'));
    act(() => keyField().blur());
    expect(screen.queryByTestId('link-settings')).toBeNull();
    expect(localStorage.getItem(storageKeys.velmoraAiConfig)).not.toContain('right-key');
    expect(JSON.parse(localStorage.getItem(storageKeys.velmoraAiConfig)!).llm).toEqual({ model: 'm' });
  });

  it('moving between the two fields keeps the settings open', async () => {
    panel();
    const field = await screen.findByPlaceholderText('粘贴服务端给的密钥');
    act(() => field.focus());
    fireEvent.change(field, { target: { value: 'k' } });
    const address = screen.getByText('服务地址').querySelector('input')!;
    act(() => address.focus());
    expect(screen.getByTestId('link-settings')).toBeTruthy();
  });

  it('with a stored key shows no settings; clearing the key brings them back and deletes it', async () => {
    await writeSecret(linkAdminKeySecretName, 'right-key');
    panel();
    const clear = await screen.findByText('换一个密钥（清掉已存的）');
    expect(screen.queryByTestId('link-settings')).toBeNull();
    fireEvent.click(clear);
    expect(screen.getByTestId('link-settings')).toBeTruthy();
    await waitFor(async () => expect(await readSecret(linkAdminKeySecretName)).toBeNull());
  });

  it('uploads, shows the link, and without temporary files says the QR cannot be inserted', async () => {
    localStorage.setItem(storageKeys.velmoraAiConfig, JSON.stringify({ link: { serviceUrl: base + '/' } }));
    await writeSecret(linkAdminKeySecretName, 'right-key');
    const { onInsert } = panel({ onPlaceQrOnCanvas: () => {} });
    const create = await screen.findByRole('button', { name: '生成链接' });
    await waitFor(() => expect(create).not.toHaveProperty('disabled', true));
    expect(screen.getByText('把《周末活动》变成一个链接')).toBeTruthy();
    fireEvent.click(create);
    fireEvent.click(create);
    const field = await screen.findByLabelText('分享链接');
    expect((field as HTMLInputElement).value).toBe('https://s.test/x1');
    expect(uploads).toHaveLength(1);
    expect(JSON.parse(uploads[0].body)).toEqual({ title: '周末活动', html: '<p>正文</p>' });
    fireEvent.click(screen.getByText('把这个链接变成二维码，插进文章'));
    expect(await screen.findByText('当前模式不支持插入二维码（只有桌面端能写临时文件）')).toBeTruthy();
    fireEvent.click(screen.getByText('二维码放到画布（招募贴排版用）'));
    expect(await screen.findByText('当前模式不支持放到画布（只有桌面端能写临时文件）')).toBeTruthy();
    expect(onInsert).not.toHaveBeenCalled();
  });

  it('shows a refused upload in amber under the create row', async () => {
    localStorage.setItem(storageKeys.velmoraAiConfig, JSON.stringify({ link: { serviceUrl: base } }));
    await writeSecret(linkAdminKeySecretName, 'wrong-key');
    panel({ title: '' });
    expect(await screen.findByText('把《未命名》变成一个链接')).toBeTruthy();
    fireEvent.click(await screen.findByRole('button', { name: '生成链接' }));
    const error = await screen.findByTestId('link-error');
    expect(error.textContent).toBe('管理密钥不被接受（HTTP 401）。检查是否复制完整');
    expect(error.className).toContain('amber');
  });
});

describe('the QR dialog', { timeout: 60_000 }, () => {
  it('shows the placeholder and no action for a text of spaces', () => {
    render(<QrDialog onClose={() => {}} onInsert={() => {}} onPlaceOnCanvas={() => {}} />);
    fireEvent.change(screen.getByPlaceholderText('https:// 报名链接 / 票务页面 / 小程序路径'), { target: { value: '   ' } });
    expect(screen.getByTestId('qr-preview').textContent).toBe('填上内容就能看到码');
    for (const name of ['插入文章', '放到画布', '保存图片']) expect(screen.getByRole('button', { name })).toHaveProperty('disabled', true);
  });

  it('shows the length failure, and the encoder’s own at Q', () => {
    render(<QrDialog onClose={() => {}} onInsert={() => {}} initialText={'a'.repeat(2332)} />);
    expect(screen.getByTestId('qr-preview').textContent).toBe('内容太长（2332 字节，上限约 2331）。请缩短链接或去掉多余参数');
    fireEvent.change(screen.getByPlaceholderText('https:// 报名链接 / 票务页面 / 小程序路径'), { target: { value: 'b'.repeat(2000) } });
    expect(screen.getByRole('img', { name: '二维码预览' })).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: 'Q' }));
    expect(screen.getByTestId('qr-preview').textContent).toMatch(/^code length overflow\./);
    expect(screen.getByRole('radio', { name: 'Q' }).getAttribute('title')).toBe('较强，印在小图上建议');
  });

  it('in a plain browser cannot insert but still saves through a download', async () => {
    const created: Blob[] = [];
    URL.createObjectURL = (blob: Blob) => {
      created.push(blob);
      return 'blob:x';
    };
    URL.revokeObjectURL = () => {};
    // The download link is followed by the browser, which jsdom is not.
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    render(<QrDialog onClose={() => {}} onInsert={() => {}} initialText="https://s.test/x1" />);
    fireEvent.click(screen.getByRole('button', { name: '插入文章' }));
    expect((await screen.findByTestId('qr-result')).textContent).toBe('当前模式不支持插入（只有桌面端能写临时文件）');
    fireEvent.click(screen.getByRole('button', { name: '保存图片' }));
    await waitFor(() => expect(screen.getByTestId('qr-result').textContent).toMatch(/^已保存 二维码-\d+\.gif$/));
    expect(created[0].type).toBe('image/gif');
    expect((click.mock.contexts[0] as HTMLAnchorElement).download).toMatch(/^二维码-\d+\.gif$/);
    click.mockRestore();
  });

  it('takes a new initial text when it changes', () => {
    const view = render(<QrDialog onClose={() => {}} onInsert={() => {}} initialText="a" />);
    view.rerender(<QrDialog onClose={() => {}} onInsert={() => {}} initialText="https://s.test/b" />);
    expect((screen.getByPlaceholderText('https:// 报名链接 / 票务页面 / 小程序路径') as HTMLInputElement).value).toBe('https://s.test/b');
  });
});

describe('the link dialog', () => {
  function dialog(initialText = '') {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    render(<LinkDialog initialText={initialText} onClose={onClose} onConfirm={onConfirm} />);
    return { onConfirm, onClose, address: screen.getByPlaceholderText('https://…（可直接 Ctrl+V）') };
  }

  it('focuses the address, pastes it trimmed, and confirms with a blank text as "链接"', async () => {
    Object.defineProperty(navigator, 'clipboard', { value: { readText: async () => '  https://s.test/a  ' }, configurable: true });
    const { onConfirm, address } = dialog('  ');
    expect(document.activeElement).toBe(address);
    fireEvent.click(screen.getByRole('button', { name: '粘贴' }));
    const pasted = await screen.findByRole('button', { name: '已粘贴' });
    expect(pasted.className).toContain('text-accent');
    expect((address as HTMLInputElement).value).toBe('https://s.test/a');
    fireEvent.keyDown(address, { key: 'Enter' });
    expect(onConfirm).toHaveBeenCalledWith('链接', 'https://s.test/a');
    fireEvent.change(address, { target: { value: 'https://s.test/b' } });
    expect(screen.getByRole('button', { name: '粘贴' })).toBeTruthy();
  });

  it('does nothing on Enter with an empty address, or during a composition', () => {
    const { onConfirm, address } = dialog('文字');
    fireEvent.keyDown(address, { key: 'Enter' });
    expect(screen.getByRole('button', { name: '插入' })).toHaveProperty('disabled', true);
    fireEvent.change(address, { target: { value: 'https://s.test' } });
    fireEvent.keyDown(address, { key: 'Enter', isComposing: true });
    fireEvent.keyDown(address, { key: 'Enter', shiftKey: true });
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it('closes on Escape, on the backdrop and on 取消, not on a press inside', () => {
    const { onClose, address } = dialog();
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(address, { key: 'Escape' });
    fireEvent.mouseDown(screen.getByTestId('link-dialog-backdrop'));
    fireEvent.click(screen.getByRole('button', { name: '取消' }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it.each([
    ['https://s.test/a', '[t](https://s.test/a)'],
    ['https://s.test/a b', '[t](<https://s.test/a b>)'],
    ['https://zh.wikipedia.org/wiki/Foo_(bar)', '[t](<https://zh.wikipedia.org/wiki/Foo_(bar)>)'],
    ['C:\\my docs\\a.md', '[t](<C:\\my docs\\a.md>)'],
    ['https://s.test/<x> y', '[t](<https://s.test/\\<x\\> y>)'],
  ])('writes %j as %j', (address, markdown) => {
    expect(markdownLink('t', address)).toBe(markdown);
  });
});

// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getPlatformAdapter } from '../../convert';
import { CanvasPublishBar } from './CanvasPublishBar';
import { ExportMenu } from './ExportMenu';
import { countLabel, exportKinds, limitLabel } from './exportKinds';
import { PlatformPicker } from './PlatformPicker';
import { WritingPublishBar } from './WritingPublishBar';

afterEach(cleanup);

function writingBar(platformId: string, totalChars: number, handlers: Partial<Record<'onPickPlatform' | 'onCopy' | 'onExport', () => void>> = {}) {
  // The shell resolves the stored id with the registry's fallback.
  const { def } = getPlatformAdapter(platformId);
  return render(
    <WritingPublishBar
      platformId={platformId}
      platformName={def.name}
      limit={def.maxChars}
      totalChars={totalChars}
      isMarkdownDelivery={def.delivery === 'markdown'}
      onPickPlatform={handlers.onPickPlatform ?? (() => {})}
      onCopy={handlers.onCopy ?? (() => {})}
      onExport={handlers.onExport ?? (() => {})}
    />,
  );
}

function openPicker(name: RegExp | string) {
  fireEvent.click(screen.getByRole('button', { name }));
  return screen.getByRole('menu');
}

function limitOf(menu: HTMLElement, id: string) {
  const row = menu.querySelector<HTMLElement>(`[data-platform-id="${id}"]`)!;
  const label = row.querySelector<HTMLElement>('[data-limit]')!;
  return { text: label.textContent, over: label.className.includes('text-red'), chosen: row.getAttribute('aria-checked') === 'true' };
}

describe('limit labels', () => {
  it.each([
    [20000, 20000, '20000 字', false],
    [20000, 20001, '超 1', true],
    [10000, 20001, '超 10001', true],
    [100000, 20001, '100000 字', false],
    [null, 5_000_000, '不限字数', false],
  ])('a limit of %j at %d reads %j', (max, total, text, over) => {
    expect(limitLabel(max, total)).toEqual({ text, over });
  });

  it.each([
    [20000, 20000, '20000 字', false],
    [20000, 20001, '20001 字 · 超 1', true],
    [null, 20001, '20001 字', false],
  ])('the count with a limit of %j at %d reads %j', (limit, total, text, over) => {
    expect(countLabel(total, limit)).toEqual({ text, over });
  });

  it('shows 20000 on weixin as not over, in the bar and in the picker', () => {
    writingBar('weixin', 20000);
    const count = screen.getByTestId('publish-count');
    expect(count.textContent).toBe('20000 字');
    expect(count.className).toContain('text-ink-muted');
    expect(count.getAttribute('title')).toBe('平台上限 20000 字');
    expect(limitOf(openPicker('微信公众号 ▾'), 'weixin')).toEqual({ text: '20000 字', over: false, chosen: true });
  });

  it('shows 20001 on weixin as over by 1, zhihu by 10001, juejin within', () => {
    writingBar('weixin', 20001);
    const count = screen.getByTestId('publish-count');
    expect(count.textContent).toBe('20001 字 · 超 1');
    expect(count.className).toContain('text-red');
    const menu = openPicker('微信公众号 ▾');
    expect(limitOf(menu, 'weixin')).toEqual({ text: '超 1', over: true, chosen: true });
    expect(limitOf(menu, 'zhihu')).toEqual({ text: '超 10001', over: true, chosen: false });
    expect(limitOf(menu, 'juejin')).toEqual({ text: '100000 字', over: false, chosen: false });
  });

  it('reads "选平台" for an unknown stored id, emphasises no row, and shows the weixin figures in the bar', () => {
    writingBar('gone-platform', 100);
    expect(screen.getByTestId('publish-count').getAttribute('title')).toBe('平台上限 20000 字');
    expect(screen.getByRole('button', { name: '复制 HTML' }).getAttribute('title')).toBe('复制适配微信公众号的内联样式 HTML');
    const menu = openPicker('选平台 ▾');
    expect(menu.querySelectorAll('[aria-checked="true"]')).toHaveLength(0);
  });
});

describe('the picker and the menu', () => {
  it('lists the two delivery sections in order, each in registry order', () => {
    render(<PlatformPicker currentId="csdn" totalChars={0} compact={false} onPick={() => {}} />);
    const groups = within(openPicker('CSDN ▾')).getAllByRole('group');
    expect(groups.map((g) => g.getAttribute('aria-label'))).toEqual(['排版 HTML · 富文本后台', 'Markdown 源码 · 源码编辑器']);
    const ids = (g: HTMLElement) => Array.from(g.querySelectorAll('[data-platform-id]')).map((e) => e.getAttribute('data-platform-id'));
    expect(ids(groups[0]).slice(0, 3)).toEqual(['weixin', 'zhihu', 'baijiahao']);
    expect(ids(groups[0]).at(-1)).toBe('generic');
    expect(ids(groups[1]).slice(0, 2)).toEqual(['juejin', 'csdn']);
    expect(ids(groups[0]).length + ids(groups[1]).length).toBe(22);
  });

  it('picks a row, closes, and closes on a press outside', () => {
    const onPick = vi.fn();
    render(
      <div>
        <span data-testid="outside">外面</span>
        <PlatformPicker currentId="weixin" totalChars={0} compact onPick={onPick} />
      </div>,
    );
    fireEvent.click(within(openPicker('微信公众号 ▾')).getByText('知乎'));
    expect(onPick).toHaveBeenCalledWith('zhihu');
    expect(screen.queryByRole('menu')).toBeNull();
    openPicker('微信公众号 ▾');
    fireEvent.mouseDown(screen.getByTestId('outside'));
    expect(screen.queryByRole('menu')).toBeNull();
    // The button toggles.
    openPicker('微信公众号 ▾');
    fireEvent.click(screen.getByRole('button', { name: '微信公众号 ▾' }));
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('offers the four exports in order and reports the chosen one', () => {
    const onPick = vi.fn();
    render(<ExportMenu compact={false} onPick={onPick} />);
    const button = screen.getByRole('button', { name: '发布产物' });
    expect(button.textContent).toBe('发布产物 ▾');
    expect(button.getAttribute('title')).toBe('把整篇导成 HTML / PDF / 长图，或生成分享链接');
    fireEvent.click(button);
    const rows = screen.getAllByRole('menuitem');
    expect(rows.map((r) => r.getAttribute('data-export-kind'))).toEqual(['html', 'pdf', 'png', 'link']);
    expect(rows[2].textContent).toBe('整篇长图整篇光栅化成一张 PNG（外链图片不会被打进去）');
    expect(exportKinds[3].hint).not.toMatch(/https?:/);
    fireEvent.click(rows[1]);
    expect(onPick).toHaveBeenCalledWith('pdf');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('keeps the editor’s focus when a bar button is pressed', () => {
    writingBar('weixin', 1);
    const press = fireEvent.mouseDown(screen.getByRole('button', { name: '复制 HTML' }));
    expect(press).toBe(false);
  });
});

describe('the bars', () => {
  it('copies in the Markdown delivery’s words', () => {
    const onCopy = vi.fn();
    writingBar('juejin', 5, { onCopy });
    const copy = screen.getByRole('button', { name: '复制源码' });
    expect(copy.getAttribute('title')).toBe('掘金编辑器直接吃 Markdown，复制源码粘贴即可');
    fireEvent.click(copy);
    expect(onCopy).toHaveBeenCalledTimes(1);
  });

  it.each([
    [0, 0, '0 图 · 0 本地', 'text-ink-muted', '图都是 https 链接，可以直接贴'],
    [3, 1, '3 图 · 1 本地', 'text-amber', '1 张图还是本地路径，公众号编辑器取不到'],
  ])('the publish bar with %d images, %d local', (images, local, text, colour, tooltip) => {
    render(
      <CanvasPublishBar
        platformId="weixin"
        totalChars={0}
        imageCount={images}
        localImageCount={local}
        isMarkdownDelivery={false}
        onPickPlatform={() => {}}
        onCopy={() => {}}
        onExport={() => {}}
      />,
    );
    const figures = screen.getByTestId('publish-images');
    expect(figures.textContent).toBe(text);
    expect(figures.className).toContain(colour);
    expect(figures.getAttribute('title')).toBe(tooltip);
    expect(screen.getByText('推文产物')).toBeTruthy();
    expect(screen.getByRole('button', { name: '复制 HTML' }).getAttribute('title')).toBeNull();
  });
});

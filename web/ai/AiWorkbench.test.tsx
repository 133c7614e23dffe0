// @vitest-environment jsdom
// The workbench over stand-in pipeline services: badges and hints, the four
// marks, the lists and their limits, the failures, and a check each time the
// page is shown.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RecentFile } from '../shell/recentFiles';
import { AiWorkbench, type AiWorkbenchProps } from './AiWorkbench';
import { runEnvironmentCheck, type EnvironmentServices } from './environmentCheck';
import type { PipelineConfig } from './aiSettings';
import type { DetectResult, FileEntry } from './pipelineRecords';
import { detectAnswer, fileEntry } from './testing/pipelineHost';

afterEach(cleanup);

function services(fields: Partial<EnvironmentServices> = {}, config: Partial<PipelineConfig> = {}): EnvironmentServices {
  return {
    desktop: true,
    readConfig: () => ({ pipelineRoot: '', python: '', ...config }),
    detect: vi.fn(async () => detectAnswer() as DetectResult),
    listOutputs: vi.fn(async () => [fileEntry('/pipe/output/a.png', 1_700_000_000)] as FileEntry[]),
    ...fields,
  };
}

function recent(n: number): RecentFile[] {
  return Array.from({ length: n }, (_, i) => ({ path: `/docs/${i}.md`, name: `${i}.md`, createdAt: 0, lastModifiedAt: 0, lastOpenedAt: 1_700_000_000_000 - i }));
}

function show(props: Partial<AiWorkbenchProps> = {}) {
  const all: AiWorkbenchProps = {
    recent: [],
    detailReady: false,
    onOpenDoc: vi.fn(),
    onOpenPublish: vi.fn(),
    onOpenAiPanel: vi.fn(),
    onOpenDetail: vi.fn(),
    onOpenOutput: vi.fn(),
    onOpenRecent: vi.fn(),
    services: services(),
    ...props,
  };
  return { ...render(<AiWorkbench {...all} />), props: all };
}

const card = (title: string) => document.querySelector(`[data-workbench-card="${title}"]`) as HTMLElement;
const readiness = () => screen.getByTestId('workbench-readiness').textContent;
const dots = () => [...screen.getByTestId('workbench-environment').querySelectorAll('[data-status-dot]')].map((d) => `${d.textContent}:${(d as HTMLElement).dataset.statusDot}`);

describe('cards', () => {
  it.each([
    [true, '可跑', 'ready', 'AI 通道已就绪。生成过程中顶栏有任务条，看得到进度。'],
    [false, '待配置 AI', 'pending', '还没填 AI 通道 Key。点右上角「AI」配置一次（免费端点也行），之后就能一直用。'],
  ])('detailReady %s: "%s"', async (ready, badge, tone, hint) => {
    show({ detailReady: ready });
    const first = card('一句话出稿');
    expect(first.querySelector('[data-badge-tone]')?.textContent).toBe(badge);
    expect((first.querySelector('[data-badge-tone]') as HTMLElement).dataset.badgeTone).toBe(tone);
    expect(first.textContent).toContain(hint);
    await waitFor(() => expect(readiness()).not.toBe('未体检'));
  });

  it('each card, and "去推文排版", calls its action', async () => {
    const { props } = show();
    fireEvent.click(card('一句话出稿'));
    fireEvent.click(card('配图与长图'));
    fireEvent.click(card('手写与排版'));
    fireEvent.click(screen.getByText('去推文排版'));
    expect([props.onOpenDetail, props.onOpenAiPanel, props.onOpenDoc, props.onOpenPublish].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length)).toEqual([1, 1, 1, 1]);
    await waitFor(() => expect(readiness()).not.toBe('未体检'));
  });
});

describe('environment check', () => {
  it('draws at once, then the answer: readiness, badge, the four marks, the outputs of the folder the host found', async () => {
    const s = services({ detect: vi.fn(async () => detectAnswer({ root: '/found', ollama: true }) as DetectResult) });
    show({ services: s });
    expect(readiness()).toBe('未体检');
    expect(dots()).toEqual(['Python:off', '出图目录:off', 'ComfyUI:off', 'Ollama:off']);
    await waitFor(() => expect(readiness()).toBe('可出图（ComfyUI 未起，将自动拉起）'));
    expect(dots()).toEqual(['Python 3.11.2:on', '出图目录:on', 'ComfyUI:off', 'Ollama:on']);
    expect(card('配图与长图').querySelector('[data-badge-tone]')?.textContent).toBe('可跑');
    expect(card('配图与长图').textContent).toContain('当前状态：可出图（ComfyUI 未起，将自动拉起）。环境不具备时面板会直说缺什么。');
    await waitFor(() => expect(s.listOutputs).toHaveBeenCalledWith('/found'));
    expect(s.detect).toHaveBeenCalledWith({ pipelineRoot: '', python: '' });
  });

  it('a stored folder is the one listed', async () => {
    const s = services({}, { pipelineRoot: '/mine' });
    show({ services: s });
    await waitFor(() => expect(s.listOutputs).toHaveBeenCalledWith('/mine'));
  });

  it('outside the desktop host: "体检失败", "缺环境", marks off, no outputs; no host call', async () => {
    const s = services({ desktop: false });
    show({ services: s });
    await waitFor(() => expect(readiness()).toBe('体检失败'));
    expect(screen.getByTestId('workbench-readiness').getAttribute('title')).toBe('出图只在桌面端可用（需要本机 Python + ComfyUI + Ollama）');
    expect(card('配图与长图').querySelector('[data-badge-tone]')?.textContent).toBe('缺环境');
    expect(dots().every((d) => d.endsWith(':off'))).toBe(true);
    expect(screen.getByText('还没有出图产物。')).toBeTruthy();
    expect(s.detect).not.toHaveBeenCalled();
  });

  it('a failed listing shows no outputs but the detection; a failed detection keeps the earlier outputs', async () => {
    let fail = false;
    const s = services({
      detect: vi.fn(async () => {
        if (fail) throw new Error('host gone');
        return detectAnswer() as DetectResult;
      }),
      listOutputs: vi.fn(async () => {
        if (fail) throw new Error('no folder');
        return [fileEntry('/pipe/output/a.png', 1_700_000_000)] as FileEntry[];
      }),
    });
    show({ services: s });
    await screen.findByText('a.png');
    fail = true;
    fireEvent.click(screen.getByText('重新体检'));
    await waitFor(() => expect(readiness()).toBe('体检失败'));
    expect(screen.getByText('a.png')).toBeTruthy();
    expect(dots().every((d) => d.endsWith(':off'))).toBe(true);
  });

  it('with no folder anywhere the readiness says so and the outputs stay', async () => {
    const s = services({ detect: vi.fn(async () => detectAnswer({ root: '', pipeline: false, ready: false }) as DetectResult) });
    show({ services: s });
    await waitFor(() => expect(readiness()).toBe('未设置出图目录'));
    expect(s.listOutputs).not.toHaveBeenCalled();
  });

  it('overlapping checks write their answers as they arrive, the later answer last', async () => {
    const answers: ((value: DetectResult) => void)[] = [];
    const s = services({ detect: () => new Promise<DetectResult>((resolve) => answers.push(resolve)), listOutputs: async () => [] });
    const written: string[] = [];
    const target = { setHealth: (h: DetectResult | null) => written.push(h?.hint ?? 'none'), setFailed: () => {}, setOutputs: () => {} };
    const a = runEnvironmentCheck(target, s);
    const b = runEnvironmentCheck(target, s);
    answers[1](detectAnswer({ hint: 'second' }) as DetectResult);
    await b;
    answers[0](detectAnswer({ hint: 'first' }) as DetectResult);
    await a;
    expect(written).toEqual(['second', 'first']);
  });

  it('showing the page again checks again; an answer after it went is dropped', async () => {
    let resolve: (v: DetectResult) => void = () => {};
    const s = services({ detect: vi.fn(() => new Promise<DetectResult>((r) => (resolve = r))) });
    const view = show({ services: s });
    view.unmount();
    await act(async () => resolve(detectAnswer() as DetectResult));
    show({ services: s });
    expect(readiness()).toBe('未体检');
    expect(s.detect).toHaveBeenCalledTimes(2);
  });
});

describe('lists', () => {
  it('the 8 newest outputs with time and size; "插入文档" hands over path and name', async () => {
    const outputs = Array.from({ length: 10 }, (_, i) => ({ ...fileEntry(`/pipe/output/o${i}.png`, 1_700_000_000 - i), size: 1536 }));
    const s = services({ listOutputs: async () => outputs as FileEntry[] });
    const { props } = show({ services: s });
    const list = await screen.findByTestId('workbench-outputs');
    const rows = list.querySelectorAll('li');
    expect(rows).toHaveLength(8);
    expect(rows[0].textContent).toMatch(/^o0\.png\d{4}-\d\d-\d\d \d\d:\d\d · 2 KB插入文档$/);
    expect(within(rows[0] as HTMLElement).getByText('o0.png').getAttribute('title')).toBe('/pipe/output/o0.png');
    fireEvent.click(within(rows[2] as HTMLElement).getByText('插入文档'));
    expect(props.onOpenOutput).toHaveBeenCalledWith('/pipe/output/o2.png', 'o2.png');
  });

  it('the 6 most recently opened documents; a click opens one', async () => {
    const { props } = show({ recent: recent(9) });
    const buttons = within(screen.getByTestId('workbench-recent')).getAllByRole('button');
    expect(buttons.map((b) => b.textContent?.slice(0, 4))).toEqual(['0.md', '1.md', '2.md', '3.md', '4.md', '5.md']);
    fireEvent.click(buttons[3]);
    expect(props.onOpenRecent).toHaveBeenCalledWith('/docs/3.md');
    await waitFor(() => expect(readiness()).not.toBe('未体检'));
  });

  it('empty lists say so', async () => {
    show({ services: services({ listOutputs: async () => [] }) });
    expect(screen.getByText('还没有出图产物。')).toBeTruthy();
    expect(screen.getByText('还没有打开过文档。')).toBeTruthy();
    await waitFor(() => expect(readiness()).not.toBe('未体检'));
  });
});

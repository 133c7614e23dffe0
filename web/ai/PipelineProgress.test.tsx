// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PipelineLog } from './pipelineLog';
import { PipelineProgress } from './PipelineProgress';

afterEach(cleanup);

const steps = ['$ python pipeline.py auto x', '$ python scripts/auto_job.py --brief x', 'ok', '$ python scripts/render_product_page.py j.json', '$ python scripts/thumb.py'];

describe('PipelineProgress', () => {
  it('before anything: pending, the placeholder, no counter, no steps, no log', () => {
    render(<PipelineProgress lines={[]} running={false} elapsedMs={0} />);
    expect(screen.getByTestId('pipeline-pill').textContent).toBe('待启动');
    expect(screen.getByTestId('pipeline-label').textContent).toBe('点「生成」后这里会显示流水线走到哪一步');
    expect(screen.queryByTestId('pipeline-counter')).toBeNull();
    expect(screen.queryByTestId('pipeline-steps')).toBeNull();
    expect(screen.queryByTestId('pipeline-log')).toBeNull();
  });

  it.each([
    ['three steps, running', steps, true, undefined, '进行中', '2/3 步 · 12 秒', ['done', 'done', 'active']],
    ['three steps, failed', steps, false, true, '出错', '2/3 步 · 12 秒', ['done', 'done', 'failed']],
    ['three steps, ended', steps, false, undefined, '已完成', '3/3 步 · 12 秒', ['done', 'done', 'done']],
    ['running before the first step: only the time', ['$ python pipeline.py status'], true, undefined, '进行中', '12 秒', []],
    ['ended without steps: no counter', ['x'], false, undefined, '已完成', null, []],
  ])('%s', (_, lines, running, failed, pill, counter, states) => {
    render(<PipelineProgress lines={lines} running={running} failed={failed} elapsedMs={12_400} />);
    expect(screen.getByTestId('pipeline-pill').textContent).toBe(pill);
    expect(screen.queryByTestId('pipeline-counter')?.textContent ?? null).toBe(counter);
    expect([...document.querySelectorAll('[data-step-state]')].map((el) => el.getAttribute('data-step-state'))).toEqual(states);
  });

  it('step tooltips, the last image and its button, the newest 40 lines with failures in red', () => {
    const onPreview = vi.fn();
    const lines = [
      '$ python scripts/thumb.py a.png',
      '$ node',
      ...Array.from({ length: 45 }, (_, k) => `line ${k}`),
      '',
      '[错误] 出图失败',
      'Traceback (most recent call last):',
      'RuntimeError: boom',
      '产物：`out\\dir/final.png`',
    ];
    render(<PipelineProgress lines={lines} running={false} elapsedMs={0} onPreviewArtifact={onPreview} />);
    const labels = [...document.querySelectorAll('[data-step-state] span[title]')].map((el) => el.getAttribute('title'));
    expect(labels).toEqual(['thumb.py a.png', 'node']);
    const artifact = screen.getByTestId('pipeline-artifact');
    expect(artifact.textContent).toContain('产物：final.png');
    expect(artifact.querySelector('[title]')?.getAttribute('title')).toBe('out\\dir/final.png');
    fireEvent.click(screen.getByText('去画布看'));
    expect(onPreview).toHaveBeenCalledWith('out\\dir/final.png');
    const rows = [...screen.getByTestId('pipeline-log').children] as HTMLElement[];
    expect(rows).toHaveLength(40);
    expect(rows[rows.length - 5].textContent).toBe(' ');
    const red = rows.filter((row) => row.className.includes('text-red-600')).map((row) => row.textContent);
    // Only "[错误]" and "Traceback" mark a line red.
    expect(red).toEqual(['[错误] 出图失败', 'Traceback (most recent call last):']);
    // A failure marker makes the card fail when the caller does not say.
    expect(screen.getByTestId('pipeline-pill').textContent).toBe('出错');
  });

  it('a log that grows in place is drawn anew once per frame and scrolls to the newest line', async () => {
    const log = new PipelineLog(['a']);
    render(<PipelineProgress log={log} running elapsedMs={0} />);
    const box = screen.getByTestId('pipeline-log');
    Object.defineProperty(box, 'scrollHeight', { configurable: true, value: 500 });
    act(() => {
      for (let k = 0; k < 500; k++) log.push(`line ${k}`);
      log.push('$ python scripts/upscale.py a b');
    });
    await waitFor(() => expect(screen.getByTestId('pipeline-label').textContent).toBe('超分放大 · 进行中'));
    // The scroll follows in the effect after that frame's render, which a loaded machine may run a little later.
    await waitFor(() => expect(box.scrollTop).toBe(500));
    expect(screen.getByTestId('pipeline-log').children).toHaveLength(40);
  });
});

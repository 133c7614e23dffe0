// @vitest-environment jsdom
// The image panel against a stand-in of the host's pipeline commands and log
// event: the readiness check and the built-in folder, the argument lists of
// its buttons, a run from the subscription to the finished task, and a run
// that outlives its panel.
import { act, cleanup, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { detectAnswer, fileEntry, installPipelineHost, type FakePipelineHost } from './testing/pipelineHost';
import { removePageBridge } from './testing/pageBridge';

type PanelModule = typeof import('./AiImagePanel');
type HookModule = typeof import('./useAiImagePanel');

const configKey = 'velmora-ai-config';
let host: FakePipelineHost;

beforeEach(() => {
  localStorage.clear();
  host = installPipelineHost({
    ai_image_detect: () => detectAnswer(),
    ai_image_list_jobs: () => [fileEntry('/pipe/jobs/a.json', 100, '羊奶皂'), fileEntry('/pipe/jobs/b.json', 90)],
    ai_image_list_outputs: () => [fileEntry('/pipe/output/old.png', 50)],
  });
});
afterEach(() => {
  cleanup();
  removePageBridge();
  vi.restoreAllMocks();
});

function storeConfig(config: { pipelineRoot?: string; python?: string }) {
  localStorage.setItem(configKey, JSON.stringify(config));
}

async function load(): Promise<{ panel: PanelModule; hook: HookModule }> {
  vi.resetModules();
  return { panel: await import('./AiImagePanel'), hook: await import('./useAiImagePanel') };
}

function callbacks() {
  return {
    onClose: vi.fn(),
    onInsertImage: vi.fn(),
    onPlaceOnCanvas: vi.fn(),
    onPreviewOnCanvas: vi.fn(),
    onTaskStart: vi.fn(() => 'task-image-1'),
    onTaskProgress: vi.fn(),
    onTaskFinish: vi.fn(),
  };
}

const calls = (cmd: string) => host.calls.filter((c) => c.cmd === cmd);

/** A run that answers only when the test says so. */
function heldRun() {
  let answer!: (value: unknown) => void;
  let refuse!: (reason: unknown) => void;
  const args: unknown[] = [];
  host.answers.ai_image_run = (a) => {
    args.push(a.args);
    return new Promise((resolve, reject) => {
      answer = resolve;
      refuse = reject;
    });
  };
  return { args, answer: (v: unknown) => answer(v), refuse: (r: unknown) => refuse(r) };
}

const okResult = (stdout = '', extra: Record<string, unknown> = {}) => ({ ok: true, code: 0, stdout, stderr: '', timed_out: false, ...extra });

describe('pipeline client', () => {
  it('sends null for empty settings, texts untrimmed, no time limit', async () => {
    host.answers.ai_image_run = () => okResult();
    vi.resetModules();
    const client = await import('./pipelineClient');
    await client.detectPipeline({ pipelineRoot: '', python: '' });
    await client.detectPipeline({ pipelineRoot: ' /p ', python: ' py ' });
    await client.runPipeline({ pipelineRoot: '', python: '' }, ['status']);
    await client.runPipeline({ pipelineRoot: '/p', python: 'python3' }, ['auto', 'a b\nc'], 5);
    expect(host.calls.map((c) => c.args)).toEqual([
      { root: null, python: null },
      { root: ' /p ', python: ' py ' },
      { root: '', args: ['status'], python: null, timeoutSecs: null },
      { root: '/p', args: ['auto', 'a b\nc'], python: 'python3', timeoutSecs: 5 },
    ]);
  });

  it('passes the host refusal through; a failed subscription gives a function that does nothing', async () => {
    host.answers.ai_image_run = () => {
      throw '没有指定子命令';
    };
    vi.resetModules();
    const client = await import('./pipelineClient');
    await expect(client.runPipeline({ pipelineRoot: '/p', python: '' }, [])).rejects.toBe('没有指定子命令');
    host.refuseNextListen();
    const off = await client.listenPipelineLog(() => {});
    expect(host.subscriptions()).toBe(0);
    off();
  });

  it('in a plain browser every call rejects and no subscription is made', async () => {
    removePageBridge();
    vi.resetModules();
    const client = await import('./pipelineClient');
    await expect(client.detectPipeline({ pipelineRoot: '', python: '' })).rejects.toThrow('浏览器里调不到本机的出图流水线');
    const off = await client.listenPipelineLog(() => {});
    off();
  });
});

describe('health check and the built-in folder', () => {
  it.each([
    ['blank field, a pipeline found: its folder is built in and listed', '', [detectAnswer()], '/pipe', '/pipe'],
    ['blank field, none found', '', [detectAnswer({ pipeline: false, root: '' })], '', null],
    ['filled field: the second check without a folder finds the built-in one', '/mine', [detectAnswer({ root: '/mine' }), detectAnswer()], '/pipe', '/mine'],
    ['filled field, no built-in pipeline', '/mine', [detectAnswer({ root: '/mine' }), detectAnswer({ pipeline: false })], '', '/mine'],
  ])('%s', async (_, folder, answers, autoRoot, listed) => {
    storeConfig({ pipelineRoot: folder, python: 'python3' });
    const queue = [...answers];
    host.answers.ai_image_detect = () => queue.shift();
    const { hook } = await load();
    const { result } = renderHook(() => hook.useAiImagePanel(callbacks()));
    await waitFor(() => expect(calls('ai_image_detect')).toHaveLength(answers.length));
    await waitFor(() => expect(result.current.autoRoot).toBe(autoRoot));
    if (answers.length === 2) expect(calls('ai_image_detect')[1].args).toEqual({ root: null, python: 'python3' });
    if (listed === null) expect(calls('ai_image_list_jobs')).toHaveLength(0);
    else {
      await waitFor(() => expect(result.current.outputList).toHaveLength(1));
      expect(calls('ai_image_list_jobs')[0].args).toEqual({ root: listed });
    }
  });

  it('a failed second check is caught: nothing changes and nothing is left unhandled', async () => {
    storeConfig({ pipelineRoot: '/mine' });
    let n = 0;
    host.answers.ai_image_detect = () => (++n === 1 ? detectAnswer({ root: '/mine' }) : Promise.reject('probe failed'));
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    try {
      const { hook } = await load();
      const { result } = renderHook(() => hook.useAiImagePanel(callbacks()));
      await waitFor(() => expect(n).toBe(2));
      await new Promise((r) => setTimeout(r, 20));
      expect(result.current.autoRoot).toBe('');
      expect(result.current.outputText).toBe('');
      expect(calls('ai_image_list_jobs')).toHaveLength(0);
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off('unhandledRejection', unhandled);
    }
  });

  it('a failed check: no result anywhere, the gate offers the recheck, the text waits in the output', async () => {
    host.answers.ai_image_detect = () => Promise.reject('没找到可用的 Python');
    const { panel } = await load();
    render(<panel.AiImagePanel {...callbacks()} />);
    expect(await screen.findByText('还没拿到体检结果，不知道这台机器能不能出图。')).toBeTruthy();
    expect(screen.getByTestId('ai-image-readiness-label').textContent).toBe('未体检');
    expect(screen.getByTestId('ai-image-hint').textContent).toBe('正在体检…');
    expect(screen.getByText('Python 未找到')).toBeTruthy();
    // Shown only with a log; before the first run it stays unseen.
    expect(screen.queryByTestId('ai-image-output-text')).toBeNull();
    host.answers.ai_image_detect = () => detectAnswer({ python_version: 'Python 3.13.0rc1+' });
    fireEvent.click(within(screen.getByTestId('ai-image-auto-gate')).getByText('重新体检'));
    // The interpreter prints "Python 3.13.0rc1+": the mark says "Python" once.
    expect(await screen.findByText('Python 3.13.0rc1+')).toBeTruthy();
  });

  it('clearing the folder with no built-in folder leaves the lists of the previous one', async () => {
    storeConfig({ pipelineRoot: '/mine' });
    host.answers.ai_image_detect = (a) => (a.root === null ? detectAnswer({ pipeline: false, root: '' }) : detectAnswer({ root: '/mine' }));
    const { panel } = await load();
    render(<panel.AiImagePanel {...callbacks()} />);
    fireEvent.click(screen.getByRole('tab', { name: '产物' }));
    expect(await screen.findByText('1 个产物')).toBeTruthy();
    const field = screen.getByLabelText('出图工程目录');
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.blur(field);
    await waitFor(() => expect(calls('ai_image_detect').length).toBeGreaterThanOrEqual(3));
    expect(screen.getByText('1 个产物')).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(configKey) ?? '{}').pipelineRoot).toBe('');
  });

  it('"改用内置流水线" empties the field, saves it and checks again without a folder', async () => {
    storeConfig({ pipelineRoot: '/export' });
    host.answers.ai_image_detect = (a) => (a.root === null ? detectAnswer() : detectAnswer({ root: '/export', pipeline: false }));
    const { panel } = await load();
    render(<panel.AiImagePanel {...callbacks()} />);
    // Both readiness answers must be in before the gate can name the built-in folder.
    await waitFor(() =>
      expect(screen.getByTestId('ai-image-auto-gate').textContent).toContain('「/export」里没有 pipeline.py，看着像导出目录。出图代码在「/pipe」。'),
    );
    const gate = screen.getByTestId('ai-image-auto-gate');
    fireEvent.click(within(gate).getByText('改用内置流水线'));
    await waitFor(() => expect(screen.queryByTestId('ai-image-auto-gate')?.textContent ?? '').toContain('先写一句描述'));
    expect((screen.getByLabelText('出图工程目录') as HTMLInputElement).value).toBe('');
    expect(JSON.parse(localStorage.getItem(configKey) ?? '{}').pipelineRoot).toBe('');
    expect(calls('ai_image_detect').at(-1)?.args.root).toBeNull();
    expect(screen.getByTestId('ai-image-builtin').textContent).toContain('内置：/pipe');
  });

  it('right after "改用内置流水线" the gate waits for the new answer; it never says there is no built-in pipeline', async () => {
    storeConfig({ pipelineRoot: '/export' });
    let release!: () => void;
    host.answers.ai_image_detect = (a) => {
      if (a.root !== null) return detectAnswer({ root: '/export', pipeline: false });
      // The check without a folder is slow once the fix is applied.
      if (calls('ai_image_detect').length <= 2) return detectAnswer();
      return new Promise((resolve) => (release = () => resolve(detectAnswer())));
    };
    const { panel } = await load();
    render(<panel.AiImagePanel {...callbacks()} />);
    await waitFor(() => expect(screen.getByTestId('ai-image-auto-gate').textContent).toContain('看着像导出目录'));
    fireEvent.click(within(screen.getByTestId('ai-image-auto-gate')).getByText('改用内置流水线'));
    await waitFor(() => expect(calls('ai_image_detect')).toHaveLength(3));
    const gate = screen.getByTestId('ai-image-auto-gate').textContent ?? '';
    expect(gate).toBe('正在体检，等结果出来。');
    expect(gate).not.toContain('没找到内置流水线');
    await act(async () => release());
    await waitFor(() => expect(screen.getByTestId('ai-image-auto-gate').textContent).toContain('先写一句描述'));
  });

  it('a Python too slow to answer: "Python 响应慢" on the mark and the header, the gate offers the check again', async () => {
    host.answers.ai_image_detect = () =>
      detectAnswer({ python: '', python_version: '', python_slow: 'python3', ready: false, hint: 'Python 回得太慢：python3 超过 5 秒没回版本号' });
    const { panel } = await load();
    render(<panel.AiImagePanel {...callbacks()} />);
    const gate = await screen.findByTestId('ai-image-auto-gate');
    await waitFor(() => expect(gate.textContent).toBe('Python（python3）回版本号太慢，不是没装。再体检一次试试。重新体检'));
    expect(within(screen.getByTestId('ai-image-readiness')).getByText('Python 响应慢')).toBeTruthy();
    expect(screen.getByTestId('ai-image-readiness-label').textContent).toBe('Python 响应慢');
    host.answers.ai_image_detect = () => detectAnswer();
    fireEvent.click(within(gate).getByText('重新体检'));
    expect(await screen.findByText('Python 3.11.2')).toBeTruthy();
  });

  it('"选择" sets the picked folder, saves it and checks with it; a cancel changes nothing', async () => {
    const picks: unknown[] = [null, '/picked'];
    host.answers['plugin:dialog|open'] = () => picks.shift();
    const { panel } = await load();
    render(<panel.AiImagePanel {...callbacks()} />);
    await waitFor(() => expect(calls('ai_image_detect')).toHaveLength(1));
    fireEvent.click(screen.getByText('选择'));
    await waitFor(() => expect(calls('plugin:dialog|open')).toHaveLength(1));
    expect(calls('ai_image_detect')).toHaveLength(1);
    fireEvent.click(screen.getByText('选择'));
    await waitFor(() => expect(calls('ai_image_detect').some((c) => c.args.root === '/picked')).toBe(true));
    expect((screen.getByLabelText('出图工程目录') as HTMLInputElement).value).toBe('/picked');
    expect(JSON.parse(localStorage.getItem(configKey) ?? '{}').pipelineRoot).toBe('/picked');
  });
});

describe('run buttons', () => {
  async function openReady(extra: Record<string, unknown> = {}) {
    const { panel } = await load();
    const cb = { ...callbacks(), ...extra };
    render(<panel.AiImagePanel {...cb} />);
    await waitFor(() => expect(calls('ai_image_list_outputs')).toHaveLength(1));
    return cb;
  }

  it.each([
    ['study, a brand with blanks, the box unticked', { type: 'study', brand: '  山野  ', untick: true }, ['auto', '羊奶皂 100g', '--type', 'study', '--brand', '山野']],
    ['a blank brand, the box ticked', { type: 'detail', brand: '   ', untick: false }, ['auto', '羊奶皂 100g', '--type', 'detail', '--render']],
  ])('"生成": %s', async (_, fields, expected) => {
    const run = heldRun();
    await openReady();
    fireEvent.change(screen.getByLabelText('一句话描述'), { target: { value: '  羊奶皂 100g\n' } });
    fireEvent.change(screen.getByLabelText('品牌名'), { target: { value: fields.brand } });
    fireEvent.change(screen.getByLabelText('类型'), { target: { value: fields.type } });
    if (fields.untick) fireEvent.click(screen.getByLabelText('生成后直接渲染'));
    fireEvent.click(screen.getByText('生成'));
    await waitFor(() => expect(run.args).toEqual([expected]));
    expect(screen.getByText('运行中…')).toBeTruthy();
    await act(async () => run.answer(okResult()));
  });

  it('a blank brief stops only "生成"; the render buttons wait for a job; "跑一次体检" needs none', async () => {
    const run = heldRun();
    await openReady();
    fireEvent.change(screen.getByLabelText('一句话描述'), { target: { value: ' \n ' } });
    expect(screen.getByTestId('ai-image-auto-gate').textContent).toBe('先写一句描述，说清这张图要卖什么。');
    expect((screen.getByText('生成') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('tab', { name: '长图渲染' }));
    expect(screen.queryByTestId('ai-image-render-gate')).toBeNull();
    const detail = screen.getByText('渲染电商详情') as HTMLButtonElement;
    expect(detail.disabled).toBe(true);
    expect((screen.getByText('渲染研学报名') as HTMLButtonElement).disabled).toBe(true);
    // A job without a title is listed under its file name.
    const choice = screen.getByLabelText('任务（jobs 目录）');
    expect([...choice.querySelectorAll('option')].map((o) => o.textContent)).toEqual(['选择一个任务', '羊奶皂', 'b.json']);
    fireEvent.change(choice, { target: { value: 'jobs/b.json' } });
    fireEvent.click(screen.getByText('渲染研学报名'));
    await waitFor(() => expect(run.args).toEqual([['study', 'jobs/b.json']]));
    // While it runs, both gates say so.
    expect(screen.getByTestId('ai-image-render-gate').textContent).toBe('正在生成，等这一条跑完。');
    await act(async () => run.answer(okResult()));
    fireEvent.click(screen.getByText('跑一次体检'));
    await waitFor(() => expect(run.args).toEqual([['study', 'jobs/b.json'], ['status']]));
    await act(async () => run.answer(okResult()));
  });
});

describe('a run', () => {
  it('subscribes before the run and lets go after; live lines, then the final output; lists, preview, finish in order', async () => {
    const order: string[] = [];
    const run = heldRun();
    const { panel } = await load();
    const cb = callbacks();
    cb.onTaskStart.mockImplementation(() => {
      order.push(`start with ${host.subscriptions()} subscriptions`);
      return 'task-image-1';
    });
    cb.onPreviewOnCanvas.mockImplementation((path: string) => order.push(`preview ${path}`));
    cb.onTaskFinish.mockImplementation((_id: string, state: string, note: string) => order.push(`finish ${state} ${note}`));
    render(<panel.AiImagePanel {...cb} />);
    await waitFor(() => expect(calls('ai_image_list_outputs')).toHaveLength(1));
    fireEvent.change(screen.getByLabelText('一句话描述'), { target: { value: '羊奶皂' } });
    fireEvent.click(screen.getByText('生成'));
    await waitFor(() => expect(run.args).toHaveLength(1));
    expect(host.subscriptions()).toBe(1);
    expect(calls('ai_image_run')[0].args).toMatchObject({ root: '/pipe', python: null, timeoutSecs: null });

    act(() => {
      host.emit('$ python scripts/auto_job.py --brief 羊奶皂');
      host.emit('x'.repeat(100) + '尾巴');
    });
    await waitFor(() => expect(screen.getByTestId('pipeline-label').textContent).toBe('理解描述 · 写任务 · 进行中'));
    expect(screen.getByTestId('pipeline-pill').textContent).toBe('进行中');
    expect(cb.onTaskProgress).toHaveBeenLastCalledWith('task-image-1', { snippet: 'x'.repeat(58) + '尾巴' });
    expect(screen.getByTestId('pipeline-log').textContent).toContain('$ python pipeline.py auto 羊奶皂 --type detail --render');

    host.answers.ai_image_list_outputs = (a) => {
      order.push('list outputs');
      return [fileEntry(`${a.root}/output/new.png`, 100)];
    };
    await act(async () => run.answer(okResult('$ python scripts/render_product_page.py jobs/j.json output/j.png\n产物：`output/j.png`')));
    await waitFor(() => expect(cb.onTaskFinish).toHaveBeenCalled());
    expect(order).toEqual(['start with 0 subscriptions', 'list outputs', 'preview /pipe/output/j.png', 'finish done 出图完成']);
    expect(host.subscriptions()).toBe(0);
    expect(screen.getByTestId('pipeline-pill').textContent).toBe('已完成');
    expect(screen.getByTestId('pipeline-log').textContent).not.toContain('尾巴');
    expect(screen.getByTestId('ai-image-output-text').textContent).toMatch(/产物：`output\/j\.png`\n退出码 0$/);
    expect(screen.getByText('生成')).toBeTruthy();
    // "去画布看" resolves the name as the automatic preview does.
    fireEvent.click(screen.getByText('去画布看'));
    expect(cb.onPreviewOnCanvas).toHaveBeenLastCalledWith('/pipe/output/j.png');
  });

  it('a "status" run without output shows "(无输出)", finishes done and shows nothing on the canvas', async () => {
    host.answers.ai_image_run = () => okResult();
    const { hook } = await load();
    const cb = callbacks();
    const { result } = renderHook(() => hook.useAiImagePanel(cb));
    await waitFor(() => expect(result.current.autoRoot).toBe('/pipe'));
    act(() => result.current.runStatus());
    await waitFor(() => expect(cb.onTaskFinish).toHaveBeenCalledWith('task-image-1', 'done', '出图完成'));
    expect(result.current.log.lines()).toEqual(['$ python pipeline.py status', '(无输出)']);
    expect(result.current.outputText).toBe('$ python pipeline.py status\n(无输出)\n退出码 0');
    expect(cb.onPreviewOnCanvas).not.toHaveBeenCalled();
    expect(cb.onPlaceOnCanvas).not.toHaveBeenCalled();
  });

  it.each([
    ['a time-out', () => ({ ok: false, code: -1, stdout: '', stderr: '超过 900 秒没跑完，已中止。', timed_out: true }), 'failed', '退出码 -1（超时中止）'],
    ['an exit code', () => ({ ok: false, code: 2, stdout: '[错误] 坏了', stderr: '', timed_out: false }), 'failed', '退出码 2'],
    ['a refused call', () => Promise.reject('/x 里没有 pipeline.py'), 'failed', '调用失败：/x 里没有 pipeline.py'],
  ])('%s fails the task and the card', async (_, answer, state, note) => {
    host.answers.ai_image_run = answer;
    const { panel } = await load();
    const cb = callbacks();
    render(<panel.AiImagePanel {...cb} />);
    await waitFor(() => expect(calls('ai_image_list_outputs')).toHaveLength(1));
    fireEvent.click(screen.getByRole('tab', { name: '长图渲染' }));
    fireEvent.click(screen.getByText('跑一次体检'));
    await waitFor(() => expect(cb.onTaskFinish).toHaveBeenCalledWith('task-image-1', state, note));
    expect(screen.getByTestId('pipeline-pill').textContent).toBe('出错');
    expect(screen.getByTestId('ai-image-output-text').textContent?.endsWith(note)).toBe(true);
    // No refresh after a failure, nothing on the canvas.
    expect(calls('ai_image_list_outputs')).toHaveLength(1);
    expect(cb.onPreviewOnCanvas).not.toHaveBeenCalled();
    expect(host.subscriptions()).toBe(0);
  });

  it.each([
    ['modified exactly 5 s before the start counts', 1_699_999_995, '/pipe/output/fresh.png'],
    ['a second earlier does not', 1_699_999_994, null],
  ])('no image named: the newest output since the run started; %s', async (_, modified, expected) => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    host.answers.ai_image_run = () => okResult('完成：jobs/x.json');
    const { hook } = await load();
    const cb = callbacks();
    const { result } = renderHook(() => hook.useAiImagePanel(cb));
    await waitFor(() => expect(result.current.autoRoot).toBe('/pipe'));
    host.answers.ai_image_list_outputs = () => [fileEntry('/pipe/output/older.png', modified - 1), fileEntry('/pipe/output/fresh.png', modified), fileEntry('/pipe/output/twin.png', modified)];
    act(() => result.current.setBrief('羊奶皂'));
    act(() => result.current.runAuto());
    await waitFor(() => expect(cb.onTaskFinish).toHaveBeenCalled());
    if (expected) expect(cb.onPreviewOnCanvas).toHaveBeenCalledWith(expected);
    else expect(cb.onPreviewOnCanvas).not.toHaveBeenCalled();
  });

  it('keeps at most 4,000 live lines, and every line of any run counts', async () => {
    const run = heldRun();
    const { hook } = await load();
    const { result } = renderHook(() => hook.useAiImagePanel(callbacks()));
    await waitFor(() => expect(result.current.autoRoot).toBe('/pipe'));
    act(() => result.current.runStatus());
    await waitFor(() => expect(host.subscriptions()).toBe(1));
    act(() => {
      for (let k = 0; k < 4005; k++) host.emit(`line ${k}`, k % 2 ? 'err' : 'out');
    });
    expect(result.current.log.length).toBe(4000);
    expect(result.current.log.lines()[0]).toBe('line 5');
    await act(async () => run.answer(okResult()));
  });

  it('closing during a run: progress and the outcome still reach the task, the image still reaches the canvas', async () => {
    const run = heldRun();
    const { panel } = await load();
    const cb = callbacks();
    const { unmount } = render(<panel.AiImagePanel {...cb} />);
    await waitFor(() => expect(calls('ai_image_list_outputs')).toHaveLength(1));
    fireEvent.change(screen.getByLabelText('一句话描述'), { target: { value: '羊奶皂' } });
    fireEvent.click(screen.getByText('生成'));
    await waitFor(() => expect(host.subscriptions()).toBe(1));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(cb.onClose).toHaveBeenCalledTimes(1);
    unmount();
    act(() => host.emit('after the close'));
    await waitFor(() => expect(cb.onTaskProgress).toHaveBeenCalledWith('task-image-1', { snippet: 'after the close' }));
    await act(async () => run.answer(okResult('产物：output/late.png')));
    await waitFor(() => expect(cb.onTaskFinish).toHaveBeenCalledWith('task-image-1', 'done', '出图完成'));
    expect(cb.onPreviewOnCanvas).toHaveBeenCalledWith('/pipe/output/late.png');
    expect(host.subscriptions()).toBe(0);
    // A new opening knows nothing of that run.
    render(<panel.AiImagePanel {...cb} />);
    expect(screen.getByText('生成')).toBeTruthy();
    expect(screen.queryByTestId('ai-image-log-area')).toBeNull();
  });

  it('a run finishes where it was started: new props during the run do not move its image', async () => {
    const run = heldRun();
    const { panel } = await load();
    const cb = callbacks();
    const { rerender } = render(<panel.AiImagePanel {...cb} />);
    await waitFor(() => expect(calls('ai_image_list_outputs')).toHaveLength(1));
    fireEvent.change(screen.getByLabelText('一句话描述'), { target: { value: '羊奶皂' } });
    fireEvent.click(screen.getByText('生成'));
    await waitFor(() => expect(host.subscriptions()).toBe(1));
    // Props of another purpose arrive meanwhile.
    rerender(<panel.AiImagePanel {...cb} onPlaceOnCanvas={undefined} onPreviewOnCanvas={undefined} onUseAsProductImage={vi.fn()} />);
    await act(async () => run.answer(okResult('产物：output/mine.png')));
    await waitFor(() => expect(cb.onTaskFinish).toHaveBeenCalledWith('task-image-1', 'done', '出图完成'));
    expect(cb.onPreviewOnCanvas).toHaveBeenCalledWith('/pipe/output/mine.png');
  });

  it('"插入正文" shows what the document did with the picture, in the panel', async () => {
    const { panel } = await load();
    const cb = { ...callbacks(), onInsertImage: vi.fn(() => '已把图片「old」加到文档末尾，并切到了「文档」') };
    render(<panel.AiImagePanel {...cb} />);
    fireEvent.click(screen.getByRole('tab', { name: '产物' }));
    await waitFor(() => expect(screen.getAllByTestId('ai-image-output')).toHaveLength(1));
    expect(screen.queryByTestId('ai-image-output-notice')).toBeNull();
    fireEvent.click(within(screen.getByTestId('ai-image-output')).getByText('插入正文'));
    expect(cb.onInsertImage).toHaveBeenCalledWith('/pipe/output/old.png');
    expect(screen.getByTestId('ai-image-output-notice').textContent).toBe('已把图片「old」加到文档末尾，并切到了「文档」');
  });

  it('product-image mode: the brief is filled, cards offer the product image but not the canvas, a run places nothing', async () => {
    host.answers.ai_image_run = () => okResult('产物：`output/p.png`');
    const { panel } = await load();
    const cb = { ...callbacks(), onPlaceOnCanvas: undefined, onPreviewOnCanvas: undefined, onUseAsProductImage: vi.fn() };
    render(<panel.AiImagePanel {...cb} initialBrief="商品图：羊奶皂" />);
    expect((screen.getByLabelText('一句话描述') as HTMLTextAreaElement).value).toBe('商品图：羊奶皂');
    expect(screen.getByRole('tab', { name: '一句话出图' }).getAttribute('aria-selected')).toBe('true');
    await waitFor(() => expect(calls('ai_image_list_outputs')).toHaveLength(1));
    fireEvent.click(screen.getByText('生成'));
    await waitFor(() => expect(cb.onTaskFinish).toHaveBeenCalled());
    expect(screen.getByTestId('pipeline-artifact').textContent).toBe('产物：p.png');
    expect(screen.queryByText('去画布看')).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: '产物' }));
    const card = screen.getByTestId('ai-image-output');
    expect(within(card).queryByText('放到画布')).toBeNull();
    fireEvent.click(within(card).getByText('用作商品图'));
    fireEvent.click(within(card).getByText('插入正文'));
    expect(cb.onUseAsProductImage).toHaveBeenCalledWith('/pipe/output/old.png');
    expect(cb.onInsertImage).toHaveBeenCalledWith('/pipe/output/old.png');
  });
});

// The readings of a run's log, the gate and the readiness text.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { extractArtifacts, resolveArtifactPath } from './pipelineArtifacts';
import { PipelineLog } from './pipelineLog';
import type { DetectResult, RunGateInput } from './pipelineRecords';
import { parseStepLine, parseSteps } from './pipelineSteps';
import { pipelineRunGate, pythonMarkText, readinessLabel } from './runGate';
import { formatElapsed, summarizeRun } from './runSummary';

describe('parseStepLine', () => {
  it.each([
    ['$ python scripts/auto_job.py --brief 手工皂 --type detail', 'auto_job.py', '理解描述 · 写任务', '--brief 手工皂 --type detail'],
    ['$ py -3 tools\\upscale.py in.png out.png', 'upscale.py', '超分放大', '-3 in.png out.png'],
    ['$ node build.js', 'node', 'node', 'build.js'],
    ['$ python a.py a.py x', 'a.py', 'a', 'x'],
    ['   $\tpython  x.py   --flag  ', 'x.py', 'x', '--flag'],
    // No word ends in ".py" (the test is case-sensitive): the first word is the script, and its ".PY" goes from the label.
    ['$ Build.PY x', 'Build.PY', 'Build', 'x'],
    ['$ python C:\\p\\pipeline.py auto 羊奶皂', 'pipeline.py', 'pipeline', 'auto 羊奶皂'],
    ['$ tools/ run', '', '', 'run'],
  ])('%j', (line, script, label, detail) => {
    expect(parseStepLine(line, 7)).toEqual({ id: `${script}-7`, script, label, detail, at: 7 });
  });

  it.each(['$python x.py', '$', '$   ', 'python x.py', 'x $ python a.py', '$ python a.py\u2028b', '$ a\nb'])('%j is no step', (line) => {
    expect(parseStepLine(line, 0)).toBeNull();
  });

  it('cuts the detail to 120 code units, never inside a surrogate pair', () => {
    expect(parseStepLine(`$ python a.py ${'x'.repeat(300)}`, 0)?.detail).toHaveLength(120);
    const detail = parseStepLine(`$ python a.py ${'x'.repeat(119)}😀`, 0)?.detail ?? '';
    expect(detail).toBe('x'.repeat(119));
  });

  it('parseSteps drops the entry script and numbers by line', () => {
    const steps = parseSteps(['$ python C:\\p\\pipeline.py auto 羊奶皂', 'plain', '$ python scripts/thumb.py a']);
    expect(steps.map((s) => s.id)).toEqual(['thumb.py-2']);
    expect(steps[0].label).toBe('生成缩略图');
  });
});

describe('extractArtifacts', () => {
  it.each([
    [['- 产物：`out/a.png`'], ['out/a.png']],
    [['png：out/b.png'], ['out/b.png']],
    [['JPEG: c.jpg'], []],
    [['产物: out/page.html'], ['out/page.html']],
    [['saved `x.PNG` then `y.webp`'], ['x.PNG', 'y.webp']],
    [['`a.png`', '产物：`a.png`', 'again `a.png`'], ['a.png']],
    // A candidate that does not count gives its closing quote to the next one.
    [['a `not image` b `c.png`'], ['c.png']],
    [['``', 'x `a.png'], []],
    [['  图片 ：  `out/c.jpg`  '], ['out/c.jpg']],
    [['-PNG: a', '--PNG: b', 'xPNG: c', 'PNG:', '产物：   ', '产物：`', 'jpg ： d e'], ['a', 'd e']],
    [['产物：a\u2028b'], []],
    [['`a.jpeg` and `b.webP` and `c.gif`'], ['a.jpeg', 'b.webP']],
  ])('%j', (lines, expected) => {
    expect(extractArtifacts(lines)).toEqual(expected);
  });

  it('stays linear on a long line of spaces and quotes', () => {
    const started = performance.now();
    extractArtifacts([' '.repeat(200_000) + 'x', '`'.repeat(200_000), '- '.repeat(100_000)]);
    // Quadratic scanning would take minutes here.
    expect(performance.now() - started).toBeLessThan(5000);
  });
});

describe('summarizeRun', () => {
  const three = ['$ python pipeline.py auto x', '$ python a.py', 'log', '$ python b.py', '$ python scripts/thumb.py t'];

  it.each([
    [{ running: true }, ['done', 'done', 'active'], '生成缩略图 · 进行中', false],
    [{ running: true, failed: true }, ['done', 'done', 'failed'], '生成缩略图 · 出错', true],
    [{ running: false }, ['done', 'done', 'done'], '生成缩略图 · 已完成', false],
  ])('%j', (options, states, label, failed) => {
    const summary = summarizeRun(three, options);
    expect(summary.steps.map((s) => s.state)).toEqual(states);
    expect(summary.label).toBe(label);
    expect(summary.failed).toBe(failed);
  });

  it('without steps', () => {
    expect(summarizeRun([], { running: true }).label).toBe('启动流水线…');
    expect(summarizeRun(['x'], { running: false }).label).toBe('流水线已结束');
    expect(summarizeRun([], { running: false }).label).toBe('');
  });

  it('the markers decide only when the caller does not', () => {
    expect(summarizeRun(['[error] disk full'], { running: false }).failed).toBe(true);
    expect(summarizeRun(['[error] disk full'], { running: false, failed: false }).failed).toBe(false);
    expect(summarizeRun(['Traceback (most recent call last):'], { running: true }).failed).toBe(true);
    expect(summarizeRun(['Traceback'], { running: true }).failed).toBe(false);
  });
});

describe('formatElapsed', () => {
  it.each([
    [0, '0 秒'],
    [-500, '0 秒'],
    [59_499, '59 秒'],
    [59_500, '1 分 0 秒'],
    [3_725_000, '62 分 5 秒'],
    [Number.NaN, '0 秒'],
  ])('%d ms', (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });
});

const ready: DetectResult = {
  python: 'python3',
  python_version: 'Python 3.11.2',
  root: 'C:\\pipe',
  pipeline: true,
  comfy: false,
  ollama: true,
  ready: true,
  hint: '',
};

describe('pipelineRunGate', () => {
  const base: RunGateInput = { env: ready, busy: false, filledRoot: '', autoRoot: 'C:\\pipe' };
  const noPipe = { ...ready, pipeline: false };
  it.each<[string, Partial<RunGateInput>, string, string | undefined]>([
    ['busy wins over a missing result', { busy: true, env: null }, '正在生成，等这一条跑完。', undefined],
    ['no result', { env: null }, '还没拿到体检结果，不知道这台机器能不能出图。', 'recheck'],
    // Right after "改用内置流水线": the answer is on its way, the old one no longer counts.
    ['no result yet, a check on its way', { env: null, checking: true }, '正在体检，等结果出来。', undefined],
    ['a Python too slow to answer is slow, not missing', { env: { ...ready, python: '', python_slow: 'pyenv-python' } }, 'Python（pyenv-python）回版本号太慢，不是没装。再体检一次试试。', 'recheck'],
    ['no Python', { env: { ...ready, python: '' }, filledRoot: '', autoRoot: '' }, '没找到 Python，流水线跑不起来。装一个 Python 3 之后再体检。', 'recheck'],
    ['no folder at all', { filledRoot: '  ', autoRoot: ' ' }, '还没指出图工程目录。要的是出图代码所在的目录（含 pipeline.py），不是图片导出目录。', 'pick-root'],
    [
      'an export folder filled in',
      { env: noPipe, filledRoot: ' D:\\out ', autoRoot: 'C:\\pipe' },
      '「D:\\out」里没有 pipeline.py，看着像导出目录。出图代码在「C:\\pipe」。',
      'auto-root',
    ],
    ['only the filled folder', { env: noPipe, filledRoot: 'D:\\out', autoRoot: '' }, '「D:\\out」里没有 pipeline.py。要选的是出图代码目录（含 pipeline.py），不是图片输出目录。', 'pick-root'],
    ['only the built-in folder', { env: noPipe }, '没找到内置流水线，手动指出图工程目录（含 pipeline.py 的那个）。', 'pick-root'],
    ['a blank brief', { brief: ' \u3000 ' }, '先写一句描述，说清这张图要卖什么。', undefined],
  ])('%s', (_, patch, reason, fix) => {
    const gate = pipelineRunGate({ ...base, ...patch });
    expect(gate).toMatchObject({ canRun: false, reason });
    expect(gate.fix).toBe(fix);
    expect(gate.fixLabel === undefined).toBe(fix === undefined);
  });

  it('fix labels', () => {
    expect(pipelineRunGate({ ...base, env: null }).fixLabel).toBe('重新体检');
    expect(pipelineRunGate({ ...base, env: noPipe, filledRoot: 'D:\\out' }).fixLabel).toBe('改用内置流水线');
    expect(pipelineRunGate({ ...base, env: noPipe, filledRoot: 'D:\\out', autoRoot: '' }).fixLabel).toBe('重新选择');
    expect(pipelineRunGate({ ...base, autoRoot: '' }).fixLabel).toBe('选择目录');
  });

  it('an absent brief does not stop a ready run; a written one lets it go', () => {
    expect(pipelineRunGate(base)).toEqual({ canRun: true, reason: '' });
    expect(pipelineRunGate({ ...base, brief: '羊奶皂' }).canRun).toBe(true);
  });
});

describe('readinessLabel', () => {
  it.each<[DetectResult | null, string]>([
    [null, '未体检'],
    [{ ...ready, python: '' }, '缺 Python'],
    [{ ...ready, python: '', python_slow: 'python3' }, 'Python 响应慢'],
    [{ ...ready, pipeline: false }, '目录里没有流水线'],
    [{ ...ready, pipeline: false, root: '' }, '未设置出图目录'],
    [{ ...ready, comfy: true, ollama: true }, '出图就绪'],
    [{ ...ready, comfy: true, ollama: false }, '可出图（Ollama 未起）'],
    [{ ...ready, comfy: false, ollama: true }, '可出图（ComfyUI 未起，将自动拉起）'],
  ])('%j', (env, label) => {
    expect(readinessLabel(env)).toBe(label);
  });
});

describe('pythonMarkText', () => {
  it.each<[DetectResult | null, string]>([
    [null, '未找到'],
    // The interpreter's own line: "Python" once on the mark.
    [{ ...ready, python_version: 'Python 3.11.7' }, '3.11.7'],
    [{ ...ready, python_version: 'python  3.13.0rc1+' }, '3.13.0rc1+'],
    [{ ...ready, python_version: 'PyPy 7.3.11' }, 'PyPy 7.3.11'],
    [{ ...ready, python_version: 'Python' }, '未找到'],
    [{ ...ready, python: '', python_version: '' }, '未找到'],
    [{ ...ready, python: '', python_version: '', python_slow: 'python' }, '响应慢'],
  ])('%j', (env, text) => {
    expect(pythonMarkText(env, '未找到')).toBe(text);
  });
});

describe('resolveArtifactPath', () => {
  it.each([
    ['/pipe/', 'output/a.png', '/pipe/output/a.png'],
    ['/pipe', '\\output\\a.png', '/pipe/output\\a.png'],
    ['D:\\pipe\\', 'output/a.png', 'D:\\pipe/output/a.png'],
    ['/pipe', 'C:/x/a.png', 'C:/x/a.png'],
    ['/pipe', 'c:\\x\\a.png', 'c:\\x\\a.png'],
    ['/pipe', '/x/a.png', '/x/a.png'],
    ['/pipe', '', ''],
  ])('%s + %s', (folder, name, path) => {
    expect(resolveArtifactPath(folder, name)).toBe(path);
  });
});

describe('PipelineLog', () => {
  const pool = [
    '$ python scripts/auto_job.py --brief x',
    '$ python pipeline.py auto x',
    '$ node build.js',
    '产物：`output/a.png`',
    'wrote `output/b.png` and `output/a.png`',
    'PNG: output/c.png',
    '[错误] 出图失败',
    'RuntimeError: boom',
    'Traceback',
    'plain',
    '',
  ];

  it('reads what summarizeRun reads of the lines it holds, as lines come and go', () => {
    fc.assert(
      fc.property(
        fc.array(fc.oneof(fc.constantFrom(...pool), fc.string({ maxLength: 12 })), { maxLength: 60 }),
        fc.integer({ min: 1, max: 12 }),
        fc.boolean(),
        (lines, limit, running) => {
          const log = new PipelineLog([], limit);
          const held: string[] = [];
          for (const line of lines) {
            log.push(line);
            held.push(line);
            if (held.length > limit) held.shift();
            const expected = summarizeRun(held, { running });
            const live = log.summary({ running });
            expect(log.lines()).toEqual(held);
            expect(live.steps).toEqual(expected.steps);
            expect(live.label).toBe(expected.label);
            expect(live.failed).toBe(expected.failed);
            expect(log.artifacts()).toEqual(expected.artifacts);
            expect(live.lastArtifact).toBe(expected.artifacts.at(-1) ?? null);
          }
        },
      ),
      { numRuns: 300 },
    );
  });

  it('keeps at most 4,000 lines: each further line drops the oldest', () => {
    const log = new PipelineLog();
    for (let k = 0; k < 4003; k++) log.push(`line ${k}`);
    expect(log.length).toBe(4000);
    expect(log.lines()[0]).toBe('line 3');
    expect(log.tail(2).map((r) => r.line)).toEqual(['line 4001', 'line 4002']);
  });

  it('a log made from more lines than the limit keeps them all', () => {
    expect(new PipelineLog(Array.from({ length: 4500 }, String)).length).toBe(4500);
  });
});

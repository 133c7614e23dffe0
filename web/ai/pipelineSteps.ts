// Which commands a run reports: a line "$ " and a command names a script that
// the pipeline runs. Quotes are not interpreted; words are runs of non-space.
import type { PipelineStep } from './pipelineRecords';

export const pipelineScriptLabels: Readonly<Record<string, string>> = {
  'auto_job.py': '理解描述 · 写任务',
  'render_product_page.py': '编排电商详情页',
  'render_long_image.py': '渲染长图',
  'directions.py': '出三个方向',
  'upscale.py': '超分放大',
  'html_render.py': '渲染 HTML',
  'render_blocks.py': '拼装区块',
  'design_md.py': '整理设计稿',
  'batch_run.py': '批量出图',
  'gen_product_detail_assets.py': '生成详情图',
  'gen_study_assets.py': '生成研学图',
  'report.py': '生成报告',
  'thumb.py': '生成缩略图',
};

export const stepDetailLimit = 120;

// The program's own echo of the command it started never counts as a step.
const entryScript = 'pipeline.py';

// JavaScript's white space (\s, trim) is exactly the set the log rules use.
const lineTerminator = /[\r\n\u2028\u2029]/;
const stepStart = /^\$\s+\S/;

/** The last component of a path, split at "\" and "/". */
export function lastPathComponent(path: string): string {
  const at = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.slice(at + 1);
}

/** The first `limit` code units, never ending on the first half of a surrogate pair. */
export function cutUnits(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const cut = text.slice(0, limit);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

function stepLabel(script: string): string {
  return Object.hasOwn(pipelineScriptLabels, script) ? pipelineScriptLabels[script] : script.replace(/\.py$/i, '');
}

export function parseStepLine(line: string, index: number): PipelineStep | null {
  const trimmed = line.trim();
  if (!stepStart.test(trimmed) || lineTerminator.test(trimmed)) return null;
  const words = trimmed.slice(1).trim().split(/\s+/);
  const scriptWord = words.find((word) => word.endsWith('.py')) ?? words[0];
  const detail = words.filter((word) => word !== scriptWord && word !== 'python' && word !== 'py').join(' ');
  const script = lastPathComponent(scriptWord);
  return { id: `${script}-${index}`, script, label: stepLabel(script), detail: cutUnits(detail, stepDetailLimit), at: index };
}

export function parseSteps(lines: readonly string[]): PipelineStep[] {
  const steps: PipelineStep[] = [];
  lines.forEach((line, index) => {
    const step = parseStepLine(line, index);
    if (step && step.script !== entryScript) steps.push(step);
  });
  return steps;
}

/** A step of this line as `parseSteps` would keep it, or none. */
export function keptStep(line: string, index: number): PipelineStep | null {
  const step = parseStepLine(line, index);
  return step && step.script !== entryScript ? step : null;
}

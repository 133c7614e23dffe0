// Whether a run may start now, and if not, why and what would help. The
// first rule that holds decides.
import type { DetectResult, RunGate, RunGateInput } from './pipelineRecords';

const blocked = (reason: string, fix?: RunGate['fix'], fixLabel?: string): RunGate =>
  fix ? { canRun: false, reason, fix, fixLabel } : { canRun: false, reason };

export const busyReason = '正在生成，等这一条跑完。';

export const checkingReason = '正在体检，等结果出来。';

export function pipelineRunGate({ env, checking, busy, filledRoot, autoRoot, brief }: RunGateInput): RunGate {
  const filled = filledRoot.trim();
  const auto = autoRoot.trim();
  if (busy) return blocked(busyReason);
  if (!env && checking) return blocked(checkingReason);
  if (!env) return blocked('还没拿到体检结果，不知道这台机器能不能出图。', 'recheck', '重新体检');
  if (env.python === '' && env.python_slow) {
    return blocked(`Python（${env.python_slow}）回版本号太慢，不是没装。再体检一次试试。`, 'recheck', '重新体检');
  }
  if (env.python === '') return blocked('没找到 Python，流水线跑不起来。装一个 Python 3 之后再体检。', 'recheck', '重新体检');
  if (filled === '' && auto === '') {
    return blocked('还没指出图工程目录。要的是出图代码所在的目录（含 pipeline.py），不是图片导出目录。', 'pick-root', '选择目录');
  }
  if (!env.pipeline) {
    if (filled !== '' && auto !== '') {
      return blocked(`「${filled}」里没有 pipeline.py，看着像导出目录。出图代码在「${auto}」。`, 'auto-root', '改用内置流水线');
    }
    if (filled !== '') {
      return blocked(`「${filled}」里没有 pipeline.py。要选的是出图代码目录（含 pipeline.py），不是图片输出目录。`, 'pick-root', '重新选择');
    }
    return blocked('没找到内置流水线，手动指出图工程目录（含 pipeline.py 的那个）。', 'pick-root', '选择目录');
  }
  if (brief !== undefined && brief.trim() === '') return blocked('先写一句描述，说清这张图要卖什么。');
  return { canRun: true, reason: '' };
}

/** The short readiness text of a check's answer. */
export function readinessLabel(env: DetectResult | null | undefined): string {
  if (!env) return '未体检';
  if (env.python === '' && env.python_slow) return 'Python 响应慢';
  if (env.python === '') return '缺 Python';
  if (!env.pipeline) return env.root !== '' ? '目录里没有流水线' : '未设置出图目录';
  if (env.comfy && env.ollama) return '出图就绪';
  if (env.comfy) return '可出图（Ollama 未起）';
  return '可出图（ComfyUI 未起，将自动拉起）';
}

/**
 * The Python mark's text after "Python": the version the interpreter printed,
 * without its own leading "Python" (it prints "Python 3.11.7"); "响应慢" when
 * it did not answer in time; `missing` when none answered.
 */
export function pythonMarkText(env: DetectResult | null | undefined, missing: string): string {
  if (env && env.python === '' && env.python_slow) return '响应慢';
  const version = env?.python_version.replace(/^python(?:\s+|$)/i, '').trim() ?? '';
  return env && version !== '' ? version : missing;
}

// What the document operations ask and report, word for word, and the two
// path helpers they share: the file name shown for a path, and whether a path
// names one file wherever the process runs.
import { defaultFileName, fileBaseName } from './recentFiles';

export const changedOnDiskQuestion = '磁盘上这份已经不是我们打开时的样子了（可能在别的编辑器里改过）。直接覆盖？';
export const discardForNewQuestion = '当前文稿没保存，确定丢掉重开吗？';
export const revertDraftQuestion = '丢掉恢复的改动，换回文件里的内容吗？';

export function removeWaitingDraftQuestion(name: string): string {
  return `确定删除「${name}」的草稿吗？里面没保存的改动会丢掉。`;
}

/** Why a file could not be opened, as the alert bar shows it. */
export function openFailedText(lead: string, path: string, reason: string): string {
  return `${lead}${path}（${reason}）`;
}

export function replaceUnsavedQuestion(what: string): string {
  return `当前文稿没保存，${what}会替换它。继续吗？`;
}

export function restoreVersionQuestion(time: string): string {
  return `当前文稿没保存，回滚到 ${time} 会覆盖它。继续吗？`;
}

/** The part after the last slash or backslash; "未命名.md" without a path. */
export function documentFileName(filePath: string | null): string {
  return filePath === null ? defaultFileName : fileBaseName(filePath);
}

/**
 * A path that names one file wherever the process runs. Anything else (a
 * bare name from a browser file chooser, the sample's "示例.md") would be
 * written into the host's working folder.
 */
export function isAbsolutePath(path: string): boolean {
  return path.startsWith('/') || /^[A-Za-z]:[\\/]/.test(path) || path.startsWith('\\\\');
}

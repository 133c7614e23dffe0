// The preview pane of the writing layout: the document as the current
// platform takes it, in the sandboxed frame, with the platform copy button.
import { useMemo } from 'react';
import { CopyButton } from './CopyButton';
import { documentTitle } from './documentTitle';
import { PreviewFrame } from './PreviewFrame';
import type { PreviewPlan } from './previewPlan';

export interface PreviewPaneProps {
  /** The converted HTML as the preview shows it, local pictures at loadable addresses (the shell's previewHtml). */
  html: string;
  /** Where the page cuts that HTML, worked out with it; null where the page cuts it itself. */
  plan?: PreviewPlan | null;
  /** The text that HTML was converted from: the title comes from it. */
  source: string;
  fileName: string;
  highlightThemeId: string;
  /** The display name of the current platform target. */
  platformName: string;
  onCopy: () => void;
}

export function PreviewPane({ html, plan = null, source, fileName, highlightThemeId, platformName, onCopy }: PreviewPaneProps) {
  // The frame's head carries the theme's rules, so the HTML goes in as it
  // came: a style element joined before it would make the page a second copy
  // of the whole HTML (about 70 MB for a 10 MB article).
  const planned = useMemo(() => (plan === null ? null : { plan, offset: 0 }), [plan]);
  const title = useMemo(() => documentTitle(source, fileName), [source, fileName]);
  return (
    <>
      <CopyButton title={`按「${platformName}」格式一键复制`} tone="preview" onCopy={onCopy} />
      <PreviewFrame html={html} planned={planned} title={title} highlightTheme={highlightThemeId} />
    </>
  );
}

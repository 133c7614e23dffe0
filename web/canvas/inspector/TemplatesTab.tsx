// "版式": every template, applied or (the writer's own) deleted, and the
// current layout saved as a new one. The commands confirm and report.

import { LimitedInput } from '../views/LimitedInput';
import { AccentButton, fieldClass } from './look';
import type { CanvasInspectorProps } from './types';

export const templateNameLimit = 16;
export const defaultTemplateName = '我的版式';

/** templateDraftName is the inspector's: it outlives a tab change and goes with the panel. */
export function TemplatesTab({ props, draft, setDraft }: { props: CanvasInspectorProps; draft: string; setDraft: (text: string) => void }) {
  const save = () => {
    props.onSaveTemplate(draft.trim() || defaultTemplateName);
    setDraft('');
  };
  return (
    <div className="space-y-2" data-inspector-templates="">
      <div className="text-[11px] text-ink-muted">套用版式会替换当前画布布局（正文不受影响）</div>
      {props.templates.map((template, index) => (
        <div key={`${template.id}:${index}`} data-template-id={template.id} className="rounded-lg border border-border p-2">
          <div className="flex items-center gap-1">
            <span className="min-w-0 flex-1 truncate text-xs font-medium text-ink" title={template.name}>
              {template.name}
            </span>
            {!template.builtin && (
              <button
                type="button"
                className="shrink-0 px-1 text-[11px] text-ink-muted hover:text-red-600"
                title="删除这个自建版式"
                onClick={() => props.onDeleteTemplate(template.id)}
              >
                删
              </button>
            )}
            <button
              type="button"
              className="shrink-0 rounded bg-accent/15 px-2 py-0.5 text-[11px] text-accent hover:bg-accent/25"
              onClick={() => props.onApplyTemplate(template.id)}
            >
              套用
            </button>
          </div>
          <div className="mt-0.5 text-[11px] text-ink-muted">{template.desc}</div>
        </div>
      ))}
      <div className="space-y-1 border-t border-border pt-2">
        <div className="text-[11px] text-ink-muted">把当前布局存成版式</div>
        <LimitedInput
          data-template-name=""
          className={fieldClass}
          placeholder="版式名，如 客户A 招募"
          value={draft}
          limit={templateNameLimit}
          onText={setDraft}
        />
        <AccentButton onClick={save}>保存</AccentButton>
      </div>
    </div>
  );
}

// The inspector: a 268 px column beside the board with three tabs. "属性"
// shows the selected module or frame, or the overview when nothing (or
// nothing that still exists) is selected. Its own state (the placeholder count
// and slot name, the tabs' fields) starts afresh at every mount.

import { useState } from 'react';
import type { InspectorTab } from '../../shell/canvasRequests';
import { BoardsTab } from './BoardsTab';
import { FrameSection } from './FrameSection';
import { ModuleSection } from './ModuleSection';
import { Overview } from './Overview';
import { TemplatesTab } from './TemplatesTab';
import type { PlaceholderState } from './PlaceholderBox';
import type { CanvasInspectorProps } from './types';

const tabs: [InspectorTab, string][] = [
  ['props', '属性'],
  ['templates', '版式'],
  ['boards', '画板'],
];

export const initialPlaceholderCount = 3;
export const initialSlotName = '卖点图';

function PropsTab({ props, placeholders }: { props: CanvasInspectorProps; placeholders: PlaceholderState }) {
  const { workspace, selection } = props;
  const module = selection?.type === 'module' ? workspace.modules.find((m) => m.id === selection.id) : undefined;
  if (module) return <ModuleSection key={`m:${module.id}`} module={module} workspace={workspace} props={props} />;
  const frame = selection?.type === 'frame' ? workspace.frames.find((f) => f.id === selection.id) : undefined;
  if (frame) return <FrameSection key={`f:${frame.id}`} frame={frame} workspace={workspace} props={props} placeholders={placeholders} />;
  return <Overview props={props} placeholders={placeholders} />;
}

export function CanvasInspector(props: CanvasInspectorProps) {
  const tab: InspectorTab = props.tab === 'templates' || props.tab === 'boards' ? props.tab : 'props';
  const [count, setCount] = useState(initialPlaceholderCount);
  const [slotName, setSlotName] = useState(initialSlotName);
  const [templateDraftName, setTemplateDraftName] = useState('');
  const placeholders: PlaceholderState = { count, setCount, slotName, setSlotName };

  return (
    <div className="flex h-full min-h-0 flex-col" data-canvas-inspector="">
      <div className="flex shrink-0 items-center gap-1 border-b border-border px-2 py-1.5">
        {tabs.map(([id, label]) => (
          <button
            key={id}
            type="button"
            data-inspector-tab={id}
            aria-pressed={id === tab}
            className={`rounded px-2 py-0.5 text-xs ${id === tab ? 'bg-accent/15 text-accent' : 'text-ink-muted hover:text-ink'}`}
            onClick={() => props.onTab(id)}
          >
            {label}
          </button>
        ))}
        <span className="flex-1" />
        <button type="button" className="px-1 text-ink-muted hover:text-ink" title="收起检查器" onClick={props.onClose}>
          ×
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-3">
        {tab === 'props' && <PropsTab props={props} placeholders={placeholders} />}
        {tab === 'templates' && <TemplatesTab props={props} draft={templateDraftName} setDraft={setTemplateDraftName} />}
        {tab === 'boards' && <BoardsTab props={props} />}
      </div>
    </div>
  );
}

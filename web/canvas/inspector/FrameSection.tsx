// The selected frame: title, size, members, collapse, its exports, the arrange
// group (two members or more), the placeholder box and removal (the modules
// stay, without a frame).

import { frameTitleLimit, modulesInFrame, removeFrame, renameFrame, roundHalfUp, toggleFrameCollapsed, type CanvasFrame, type Workspace } from '../model/index';
import { LimitedInput } from '../views/LimitedInput';
import { Buttons, DeleteButton, PlainButton, Row, fieldClass } from './look';
import { arrangeFrameModules, type ArrangeAction } from './inspectorRules';
import { PlaceholderBox, type PlaceholderState } from './PlaceholderBox';
import type { CanvasInspectorProps } from './types';

const alignButtons: [string, ArrangeAction][] = [
  ['左对齐', { kind: 'align', mode: 'left' }],
  ['水平居中', { kind: 'align', mode: 'hcenter' }],
  ['右对齐', { kind: 'align', mode: 'right' }],
  ['上对齐', { kind: 'align', mode: 'top' }],
  ['垂直居中', { kind: 'align', mode: 'vcenter' }],
  ['下对齐', { kind: 'align', mode: 'bottom' }],
];
const spreadButtons: [string, ArrangeAction][] = [
  ['横向均分', { kind: 'distribute', axis: 'x' }],
  ['纵向均分', { kind: 'distribute', axis: 'y' }],
  ['网格重排', { kind: 'grid' }],
];

export function FrameSection({
  frame,
  workspace,
  props,
  placeholders,
}: {
  frame: CanvasFrame;
  workspace: Workspace;
  props: CanvasInspectorProps;
  placeholders: PlaceholderState;
}) {
  const members = modulesInFrame(workspace.modules, frame.id);
  const ids = members.map((m) => m.id);
  const arrange = (action: ArrangeAction) => {
    const result = arrangeFrameModules(workspace.modules, frame, ids, action);
    if (result.modules !== workspace.modules) props.onChange({ ...workspace, modules: result.modules });
    if (result.notice) props.onNotice(result.notice);
  };
  const grid = (buttons: [string, ArrangeAction][]) => (
    <div className="grid grid-cols-3 gap-1">
      {buttons.map(([label, action]) => (
        <PlainButton key={label} onClick={() => arrange(action)}>
          {label}
        </PlainButton>
      ))}
    </div>
  );

  return (
    <div className="space-y-2" data-inspector-frame-section={frame.id}>
      <LimitedInput
        data-inspector-title=""
        className={fieldClass}
        value={frame.title}
        limit={frameTitleLimit}
        onText={(text) => {
          const frames = renameFrame(workspace.frames, frame.id, text);
          if (frames !== workspace.frames) props.onChange({ ...workspace, frames });
        }}
      />
      <Row label="规格">
        {roundHalfUp(frame.w)} × {roundHalfUp(frame.h)}
      </Row>
      <Row label="框内模块">{members.length} 个</Row>
      <Buttons>
        <PlainButton onClick={() => props.onFocus({ type: 'frame', id: frame.id })}>定位</PlainButton>
        <PlainButton onClick={() => props.onChange({ ...workspace, frames: toggleFrameCollapsed(workspace.frames, frame.id) })}>
          {frame.collapsed === true ? '展开' : '折叠'}
        </PlainButton>
        <PlainButton onClick={() => props.onExportFrame(frame.id, 'html')}>这一屏 HTML</PlainButton>
        <PlainButton onClick={() => props.onExportFrame(frame.id, 'png')}>这一屏长图</PlainButton>
      </Buttons>
      {members.length >= 2 && (
        <div className="space-y-1" data-inspector-arrange="">
          <div className="text-[11px] font-medium text-ink-muted">框内对齐（{members.length} 个）</div>
          {grid(alignButtons)}
          {grid(spreadButtons)}
        </div>
      )}
      <PlaceholderBox
        heading="框内批量占位"
        placeholderText="槽名，如 卖点图"
        state={placeholders}
        onTile={() => props.onBatchPlaceholder(placeholders.count, placeholders.slotName, frame.id)}
      />
      <DeleteButton
        onClick={() => {
          const rest = removeFrame(workspace.frames, workspace.modules, frame.id);
          props.onChange({ ...workspace, frames: rest.frames, modules: rest.modules });
        }}
      >
        删除画框（模块留下）
      </DeleteButton>
    </div>
  );
}

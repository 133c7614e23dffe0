// The selected module: its title (renamed at every change), place, size and
// frame, and what can be done with it. Locks are not consulted here.

import {
  moduleKindStyles,
  moduleTitleLimit,
  removeModule,
  renameModule,
  roundHalfUp,
  setModuleFrame,
  type CanvasModule,
  type Workspace,
} from '../model/index';
import { LimitedInput } from '../views/LimitedInput';
import { Buttons, DeleteButton, PlainButton, Row, fieldClass } from './look';
import { replaceModule, resetModuleSize } from './inspectorRules';
import type { CanvasInspectorProps } from './types';

export function ModuleSection({ module, workspace, props }: { module: CanvasModule; workspace: Workspace; props: CanvasInspectorProps }) {
  const style = moduleKindStyles[module.kind];
  const frame = module.frameId !== undefined ? workspace.frames.find((f) => f.id === module.frameId) : undefined;
  const frameTitle = frame && frame.title !== '' ? frame.title : '散落素材';
  const change = (modules: CanvasModule[]) => {
    if (modules !== workspace.modules) props.onChange({ ...workspace, modules });
  };

  return (
    <div className="space-y-2" data-inspector-module={module.id}>
      <div className="flex items-center gap-1.5 text-xs text-ink-muted">
        <span className="h-2 w-2 rounded-full" style={{ background: style.dot }} />
        <span>{style.label}</span>
      </div>
      <LimitedInput
        data-inspector-title=""
        className={fieldClass}
        value={module.title}
        limit={moduleTitleLimit}
        onText={(text) => change(renameModule(workspace.modules, module.id, text))}
      />
      <Row label="位置">
        {roundHalfUp(module.x)}, {roundHalfUp(module.y)}
      </Row>
      <Row label="尺寸">
        <span data-inspector-size="">
          {roundHalfUp(module.w)} × {roundHalfUp(module.h)}
        </span>
      </Row>
      <Row label="所属画框">{frameTitle}</Row>
      <Buttons>
        <PlainButton onClick={() => props.onFocus({ type: 'module', id: module.id })}>定位</PlainButton>
        {module.kind === 'image' && (
          <>
            <PlainButton onClick={() => props.onPickImage(module)}>换图</PlainButton>
            <PlainButton onClick={() => props.onEnhanceImage(module)}>放大清晰化</PlainButton>
          </>
        )}
        <PlainButton data-inspector-reset-size="" onClick={() => change(replaceModule(workspace.modules, module.id, resetModuleSize))}>
          还原尺寸
        </PlainButton>
      </Buttons>
      <label className="block space-y-1 text-xs">
        <span className="text-ink-muted">放进画框</span>
        <select
          className={fieldClass}
          data-inspector-frame=""
          value={module.frameId ?? ''}
          onChange={(event) => change(replaceModule(workspace.modules, module.id, (m) => setModuleFrame(m, event.target.value || undefined)))}
        >
          <option value="">不放进画框</option>
          {workspace.frames.map((f, index) => (
            <option key={`${f.id}:${index}`} value={f.id}>
              {f.title}
            </option>
          ))}
        </select>
      </label>
      <DeleteButton
        onClick={() => {
          const rest = removeModule(workspace.modules, workspace.edges, module.id);
          props.onChange({ ...workspace, modules: rest.modules, edges: rest.edges });
        }}
      >
        删除这个模块
      </DeleteButton>
    </div>
  );
}

// Nothing selected: the whole canvas in numbers and the actions on all of it.

import { Box, Buttons, PlainButton, Row } from './look';
import { overviewCounts } from './inspectorRules';
import { PlaceholderBox, type PlaceholderState } from './PlaceholderBox';
import type { CanvasInspectorProps } from './types';

function ImageCheckLine({ props }: { props: CanvasInspectorProps }) {
  const health = props.imageHealth;
  if (!health) return null;
  if (health.checked === 0) return <div className="text-[11px] text-ink-muted">画布上还没有图片模块</div>;
  if (health.missing.length === 0) return <div className="text-[11px] text-ink-muted">检查了 {health.checked} 张图，都在</div>;
  return (
    <div className="text-[11px] text-ink-muted" data-image-check-missing="">
      检查了 {health.checked} 张，<span className="text-red-600">{health.missing.length} 张读不到</span>：
      {health.missing.map((m) => m.title).join('、')}{' '}
      <button type="button" className="rounded border border-red-300 px-1.5 py-0.5 text-[11px] text-red-600" onClick={props.onRemoveMissing}>
        移除失效模块
      </button>
    </div>
  );
}

export function Overview({ props, placeholders }: { props: CanvasInspectorProps; placeholders: PlaceholderState }) {
  const counts = overviewCounts(props.workspace);
  return (
    <div className="space-y-2" data-inspector-overview="">
      <div className="text-xs font-medium text-ink">画布概览</div>
      <Row label="模块">{counts.modules} 个</Row>
      <Row label="画框">{counts.frames} 个</Row>
      <Row label="图片">
        {counts.images} 个<span className="text-ink-muted"> · 空槽 {counts.emptySlots}</span>
      </Row>
      <Row label="便签字数">{counts.notesLength}</Row>
      <Buttons>
        <PlainButton onClick={() => props.onCommand('new-frame')}>新建画框</PlainButton>
        <PlainButton onClick={() => props.onCommand('fit')}>适应窗口</PlainButton>
        <PlainButton onClick={() => props.onExportPanorama('html')}>整块画布 HTML</PlainButton>
        <PlainButton onClick={() => props.onExportPanorama('png')}>整块画布长图</PlainButton>
      </Buttons>
      <Box>
        <div className="text-[11px] font-medium text-ink-muted">画布体检</div>
        <Buttons>
          <PlainButton onClick={props.onCheckImages}>检查图片是否存在</PlainButton>
          <PlainButton onClick={props.onClearEmptySlots}>清空空槽</PlainButton>
        </Buttons>
        <ImageCheckLine props={props} />
      </Box>
      <Box>
        <PlaceholderBox
          heading="批量占位（落在当前视野）"
          state={placeholders}
          onTile={() => props.onBatchPlaceholder(placeholders.count, placeholders.slotName, null)}
        />
        <div className="text-[11px] text-ink-muted">先摆空槽，再逐个换图／生成 —— 电商铺版不用边想边拖。</div>
      </Box>
    </div>
  );
}

// The overview picture in the board's bottom-right corner: every frame and
// visible module in miniature and the rectangle of what the board shows. A
// press, and a drag, bring the world point under the pointer to the board's
// centre. During a drag the box and scale stay as they were at the press, so
// only the view rectangle moves; the content is drawn by a memoised layer that
// a pan, which changes nothing but the view, does not render again.

import { memo, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { collapsedFrameHeight, type CanvasBox, type CanvasCamera, type CanvasFrame, type CanvasModule, type CanvasPoint } from '../model/index';
import {
  minimapHeight,
  minimapKindColors,
  minimapPointToWorld,
  minimapReference,
  minimapWidth,
  visibleWorldArea,
  worldToMinimap,
  type MinimapReference,
} from './minimapGeometry';

export interface MinimapProps {
  /** In drawing order. */
  modules: CanvasModule[];
  frames?: CanvasFrame[];
  view: CanvasCamera;
  /** The viewport; only w and h are read. */
  frame: { x: number; y: number; w: number; h: number };
  bounds: CanvasBox | null;
  onJump: (point: CanvasPoint) => void;
}

interface Drag extends MinimapReference {
  left: number;
  top: number;
}

const frameFallbackColour = '#94a3b8';

interface ContentProps {
  modules: CanvasModule[];
  frames: CanvasFrame[];
  bx: number;
  by: number;
  bw: number;
  bh: number;
  s: number;
}

// One rect a module: a drag step draws the moved module's rect again, not all of them.
const ModuleRect = memo(function ModuleRect({ module, bx, by, bw, bh, s }: { module: CanvasModule } & Omit<ContentProps, 'modules' | 'frames'>) {
  const at = worldToMinimap({ x: bx, y: by, w: bw, h: bh }, s, module);
  return (
    <rect
      data-minimap-module={module.id}
      x={at.x}
      y={at.y}
      width={Math.max(2, module.w * s)}
      height={Math.max(2, module.h * s)}
      rx={2}
      fill={minimapKindColors[module.kind]}
      fillOpacity={0.75}
    />
  );
});

const MinimapContent = memo(function MinimapContent({ modules, frames, bx, by, bw, bh, s }: ContentProps) {
  const box = { x: bx, y: by, w: bw, h: bh };
  return (
    <>
      {frames.map((frame, index) => {
        const at = worldToMinimap(box, s, frame);
        const colour = frame.color ?? frameFallbackColour;
        const h = frame.collapsed === true ? collapsedFrameHeight : frame.h;
        return (
          <rect
            key={`f${index}`}
            data-minimap-frame={frame.id}
            x={at.x}
            y={at.y}
            width={Math.max(3, frame.w * s)}
            height={Math.max(2, h * s)}
            rx={2}
            fill={colour}
            fillOpacity={0.12}
            stroke={colour}
            strokeWidth={1}
            strokeDasharray="3 2"
          />
        );
      })}
      {modules.map((module, index) => (
        <ModuleRect key={`m${index}`} module={module} bx={bx} by={by} bw={bw} bh={bh} s={s} />
      ))}
    </>
  );
});

const noFrames: CanvasFrame[] = [];

export function Minimap({ modules, frames = noFrames, view, frame, bounds, onJump }: MinimapProps) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const picture = useRef<SVGSVGElement | null>(null);
  const jump = useRef(onJump);
  jump.current = onJump;

  const visible = visibleWorldArea(view, frame);
  const { box, s } = drag ?? minimapReference(bounds, visible);
  const corner = worldToMinimap(box, s, visible);

  useEffect(() => {
    if (!drag) return;
    const onMove = (event: MouseEvent) => jump.current(minimapPointToWorld(drag.box, drag.s, drag.left, drag.top, event.clientX, event.clientY));
    const onUp = () => setDrag(null);
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, [drag]);

  const onMouseDown = (event: ReactMouseEvent<HTMLDivElement>) => {
    event.stopPropagation();
    if (event.button !== 0) return;
    event.preventDefault();
    // The picture's own corner: the border lies outside it.
    const rect = (picture.current ?? event.currentTarget).getBoundingClientRect();
    const frozen: Drag = { box, s, left: rect.left, top: rect.top };
    setDrag(frozen);
    jump.current(minimapPointToWorld(box, s, rect.left, rect.top, event.clientX, event.clientY));
  };

  return (
    <div
      data-minimap=""
      data-minimap-dragging={drag ? 'true' : 'false'}
      className="absolute bottom-3 right-3 overflow-hidden rounded-lg border border-border bg-surface/90 shadow-sm"
      onMouseDown={onMouseDown}
      onDragStart={(event) => event.preventDefault()}
    >
      <svg ref={picture} width={minimapWidth} height={minimapHeight} viewBox={`0 0 ${minimapWidth} ${minimapHeight}`} aria-hidden="true" className="block">
        <MinimapContent modules={modules} frames={frames} bx={box.x} by={box.y} bw={box.w} bh={box.h} s={s} />
        <rect
          data-minimap-view=""
          x={corner.x}
          y={corner.y}
          width={Math.max(4, visible.w * s)}
          height={Math.max(4, visible.h * s)}
          fill="none"
          stroke="#111827"
          strokeWidth={1.5}
        />
      </svg>
    </div>
  );
}

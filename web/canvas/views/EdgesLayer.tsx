// The links between modules: one SVG over the world square, in world
// coordinates, so its curves move with the camera like everything else.

import { memo, useRef, type MouseEvent as ReactMouseEvent, type ReactElement } from 'react';
import { edgePath, worldLimit, type CanvasEdge, type CanvasModule } from '../model/index';

export interface EdgeEvents {
  onEdgePress?: (event: ReactMouseEvent) => void;
  onEdgeClick?: (index: number, event: ReactMouseEvent) => void;
  onEdgeContextMenu?: (index: number, event: ReactMouseEvent) => void;
}

export interface EdgesLayerProps extends EdgeEvents {
  edges: CanvasEdge[];
  /** Every module, hidden ones included: a folded frame's modules still anchor their links. */
  modules: CanvasModule[];
}

const side = 2 * worldLimit;

interface EdgeViewProps extends EdgeEvents {
  index: number;
  edge: CanvasEdge;
  from: CanvasModule;
  to: CanvasModule;
}

const EdgeView = memo(function EdgeView({ index, edge, from, to, onEdgePress, onEdgeClick, onEdgeContextMenu }: EdgeViewProps) {
  const path = edgePath([from, to], edge);
  if (!path) return null;
  return (
    <g data-edge-index={index} style={{ pointerEvents: 'auto' }}>
      <path
        d={path.d}
        fill="none"
        stroke="transparent"
        strokeWidth={10}
        style={{ cursor: 'pointer' }}
        onMouseDown={onEdgePress}
        onClick={onEdgeClick && ((event) => onEdgeClick(index, event))}
        onContextMenu={onEdgeContextMenu && ((event) => onEdgeContextMenu(index, event))}
      />
      <path d={path.d} fill="none" stroke="var(--color-accent)" strokeOpacity={0.7} strokeWidth={1.5} markerEnd="url(#ws-arrow)" />
      {edge.label !== undefined && edge.label !== '' && (
        <text x={path.midX} y={path.midY - 5} textAnchor="middle" fontSize={10} fill="var(--color-ink-muted)">
          {edge.label}
        </text>
      )}
    </g>
  );
});

interface DrawnEdge extends EdgeViewProps {
  element: ReactElement;
}

// A drag step renders this layer; of its edges only those of the moved module
// get a new element, the others keep theirs and React passes them by.
export const EdgesLayer = memo(function EdgesLayer({ edges, modules, onEdgePress, onEdgeClick, onEdgeContextMenu }: EdgesLayerProps) {
  // One look-up table per render instead of two list searches per edge.
  const byId = new Map<string, CanvasModule>();
  for (const module of modules) if (!byId.has(module.id)) byId.set(module.id, module);
  const drawn = useRef<(DrawnEdge | undefined)[]>([]);
  if (drawn.current.length > edges.length) drawn.current.length = edges.length;
  return (
    <svg
      className="absolute"
      style={{ left: -worldLimit, top: -worldLimit, overflow: 'visible', pointerEvents: 'none' }}
      width={side}
      height={side}
      viewBox={`${-worldLimit} ${-worldLimit} ${side} ${side}`}
    >
      <defs>
        <marker id="ws-arrow" viewBox="0 0 10 10" refX={9} refY={5} markerWidth={6} markerHeight={6} orient="auto-start-reverse">
          <path d="M 0 0 L 10 5 L 0 10 z" fill="var(--color-accent)" />
        </marker>
      </defs>
      {edges.map((edge, index) => {
        const from = byId.get(edge.from);
        const to = byId.get(edge.to);
        if (!from || !to) return null;
        const last = drawn.current[index];
        if (
          last &&
          last.edge === edge &&
          last.from === from &&
          last.to === to &&
          last.onEdgePress === onEdgePress &&
          last.onEdgeClick === onEdgeClick &&
          last.onEdgeContextMenu === onEdgeContextMenu
        ) {
          return last.element;
        }
        const props = { index, edge, from, to, onEdgePress, onEdgeClick, onEdgeContextMenu };
        const element = <EdgeView key={index} {...props} />;
        drawn.current[index] = { ...props, element };
        return element;
      })}
    </svg>
  );
});

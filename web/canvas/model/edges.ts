// Labelled arrows between modules and the curve they are drawn along.

import type { CanvasEdge, CanvasModule } from './records';

/** Refused (the same list) for a self-edge or when the two modules are already linked either way. */
export function addEdge(edges: CanvasEdge[], edge: CanvasEdge): CanvasEdge[] {
  if (edge.from === edge.to) return edges;
  const linked = edges.some(
    (e) => (e.from === edge.from && e.to === edge.to) || (e.from === edge.to && e.to === edge.from),
  );
  return linked ? edges : [...edges, edge];
}

export function removeEdgeAt(edges: CanvasEdge[], index: number): CanvasEdge[] {
  return edges.filter((_, i) => i !== index);
}

export interface EdgePath {
  /** SVG path data in world px. */
  d: string;
  /** The label point: the middle of the curve. */
  midX: number;
  midY: number;
}

/**
 * A horizontal S-curve from one side of the source to the facing side of the
 * target; leftward only when the target's centre lies strictly to the left.
 * Undefined while either end names no module.
 */
export function edgePath(modules: readonly CanvasModule[], edge: CanvasEdge): EdgePath | undefined {
  const source = modules.find((module) => module.id === edge.from);
  const target = modules.find((module) => module.id === edge.to);
  if (!source || !target) return undefined;
  const leftward = target.x + target.w / 2 < source.x + source.w / 2;
  const startX = leftward ? source.x : source.x + source.w;
  const endX = leftward ? target.x + target.w : target.x;
  const startY = source.y + source.h / 2;
  const endY = target.y + target.h / 2;
  const midX = (startX + endX) / 2;
  // String(n) is the shortest decimal form that reads back as n.
  const d = `M ${startX} ${startY} C ${midX} ${startY}, ${midX} ${endY}, ${endX} ${endY}`;
  return { d, midX, midY: (startY + endY) / 2 };
}

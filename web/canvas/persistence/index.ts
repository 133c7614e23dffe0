// The canvas's lasting state: the start-up read and the App's persistence hook.

export { type CanvasStart, readCanvasStart, readStartWorkspace } from './startState';
export { type CanvasPersistence, useCanvasPersistence } from './useCanvasPersistence';

// The page's webview and the files dragged onto it.
import { currentWindowLabel, invoke } from './core';
import { FrameworkEvent, listen, type UnlistenFn } from './event';
import { Window, type PhysicalPosition, type PhysicalSize } from './window';

export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: PhysicalPosition }
  | { type: 'over'; position: PhysicalPosition }
  | { type: 'drop'; paths: string[]; position: PhysicalPosition }
  | { type: 'leave' };

export class Webview {
  readonly label: string;
  readonly window: Window;
  constructor(window: Window, label: string) {
    this.window = window;
    this.label = label;
  }
  size(): Promise<PhysicalSize> {
    return invoke('plugin:webview|webview_size', { label: this.label });
  }
  position(): Promise<PhysicalPosition> {
    return invoke('plugin:webview|webview_position', { label: this.label });
  }
  async onDragDropEvent(handler: (event: { payload: DragDropEvent }) => void): Promise<UnlistenFn> {
    const target = { kind: 'Webview' as const, label: this.label };
    const offs = await Promise.all([
      listen<{ paths: string[]; position: PhysicalPosition }>(FrameworkEvent.DRAG_ENTER, (e) =>
        handler({ payload: { type: 'enter', ...e.payload } }), { target }),
      listen<{ position: PhysicalPosition }>(FrameworkEvent.DRAG_OVER, (e) =>
        handler({ payload: { type: 'over', ...e.payload } }), { target }),
      listen<{ paths: string[]; position: PhysicalPosition }>(FrameworkEvent.DRAG_DROP, (e) =>
        handler({ payload: { type: 'drop', ...e.payload } }), { target }),
      listen<null>(FrameworkEvent.DRAG_LEAVE, () => handler({ payload: { type: 'leave' } }), { target }),
    ]);
    return () => offs.forEach((off) => off());
  }
}

export function getCurrentWebview(): Webview {
  const label = currentWindowLabel();
  return new Webview(new Window(label), label);
}

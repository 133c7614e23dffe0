// The page's window: title, size, position, scale factor and window events.
import { currentWindowLabel, invoke } from './core';
import { FrameworkEvent, listen, type EventCallback, type UnlistenFn } from './event';

export interface PhysicalSize {
  width: number;
  height: number;
}
export interface PhysicalPosition {
  x: number;
  y: number;
}
export type Theme = 'light' | 'dark';

export class Window {
  readonly label: string;
  constructor(label: string) {
    this.label = label;
  }
  #call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:window|${cmd}`, { label: this.label, ...args });
  }
  setTitle(title: string): Promise<void> {
    return this.#call('set_title', { value: title });
  }
  title(): Promise<string> {
    return this.#call('title');
  }
  scaleFactor(): Promise<number> {
    return this.#call('scale_factor');
  }
  innerSize(): Promise<PhysicalSize> {
    return this.#call('inner_size');
  }
  outerSize(): Promise<PhysicalSize> {
    return this.#call('outer_size');
  }
  innerPosition(): Promise<PhysicalPosition> {
    return this.#call('inner_position');
  }
  outerPosition(): Promise<PhysicalPosition> {
    return this.#call('outer_position');
  }
  isFocused(): Promise<boolean> {
    return this.#call('is_focused');
  }
  isMaximized(): Promise<boolean> {
    return this.#call('is_maximized');
  }
  isMinimized(): Promise<boolean> {
    return this.#call('is_minimized');
  }
  isVisible(): Promise<boolean> {
    return this.#call('is_visible');
  }
  theme(): Promise<Theme | null> {
    return this.#call('theme');
  }
  currentMonitor(): Promise<unknown> {
    return this.#call('current_monitor');
  }
  availableMonitors(): Promise<unknown[]> {
    return this.#call('available_monitors');
  }
  listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen(event, handler, { target: { kind: 'Window', label: this.label } });
  }
  onResized(handler: EventCallback<PhysicalSize>): Promise<UnlistenFn> {
    return this.listen(FrameworkEvent.WINDOW_RESIZED, handler);
  }
  onScaleChanged(handler: EventCallback<{ scaleFactor: number; size: PhysicalSize }>): Promise<UnlistenFn> {
    return this.listen(FrameworkEvent.WINDOW_SCALE_FACTOR_CHANGED, handler);
  }
}

export function getCurrentWindow(): Window {
  return new Window(currentWindowLabel());
}

export async function getAllWindows(): Promise<Window[]> {
  const labels = await invoke<string[]>('plugin:window|get_all_windows');
  return labels.map((l) => new Window(l));
}

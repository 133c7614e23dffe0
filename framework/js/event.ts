// Events between host and page: subscriptions go through the framework's event service.
import { invoke, transformCallback } from './core';

export interface Event<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: Event<T>) => void;
export type UnlistenFn = () => void;

export type EventTarget = { kind: 'Any' } | { kind: 'Window'; label: string } | { kind: 'Webview'; label: string };

export interface Options {
  target?: string | EventTarget;
}

/** The framework's own window, webview and drag-and-drop events. */
export enum FrameworkEvent {
  WINDOW_RESIZED = 'fw://resize',
  WINDOW_MOVED = 'fw://move',
  WINDOW_CLOSE_REQUESTED = 'fw://close-requested',
  WINDOW_DESTROYED = 'fw://destroyed',
  WINDOW_FOCUS = 'fw://focus',
  WINDOW_BLUR = 'fw://blur',
  WINDOW_SCALE_FACTOR_CHANGED = 'fw://scale-change',
  WINDOW_THEME_CHANGED = 'fw://theme-changed',
  WINDOW_CREATED = 'fw://window-created',
  WEBVIEW_CREATED = 'fw://webview-created',
  DRAG_ENTER = 'fw://drag-enter',
  DRAG_OVER = 'fw://drag-over',
  DRAG_DROP = 'fw://drag-drop',
  DRAG_LEAVE = 'fw://drag-leave',
}

function targetOf(options?: Options): EventTarget {
  const t = options?.target;
  if (t === undefined) return { kind: 'Any' };
  return typeof t === 'string' ? { kind: 'Window', label: t } : t;
}

export async function listen<T>(event: string, handler: EventCallback<T>, options?: Options): Promise<UnlistenFn> {
  const handlerId = transformCallback(handler as (e: unknown) => void);
  const eventId = await invoke<number>('plugin:event|listen', { event, target: targetOf(options), handler: handlerId });
  return () => {
    void invoke('plugin:event|unlisten', { event, eventId });
  };
}

export async function once<T>(event: string, handler: EventCallback<T>, options?: Options): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | undefined;
  let fired = false;
  unlisten = await listen<T>(
    event,
    (e) => {
      if (fired) return;
      fired = true;
      unlisten?.();
      handler(e);
    },
    options,
  );
  return unlisten;
}

export async function emit<T>(event: string, payload?: T): Promise<void> {
  await invoke('plugin:event|emit', { event, payload });
}

export async function emitTo<T>(target: string | EventTarget, event: string, payload?: T): Promise<void> {
  await invoke('plugin:event|emit_to', { target: typeof target === 'string' ? { kind: 'Window', label: target } : target, event, payload });
}

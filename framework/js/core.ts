// The page-side core of the framework: command calls, callbacks and the two
// argument conventions (self-serialising objects, image resources).

interface Bridge {
  invoke(cmd: string, args: unknown, options?: InvokeOptions): Promise<unknown>;
  transformCallback(cb: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  convertFileSrc(path: string, protocol?: string): string;
  metadata: { currentWindow: { label: string }; currentWebview: { windowLabel: string; label: string } };
}

declare global {
  interface Window {
    __VELMORA_IPC__?: Bridge;
    __velmoraBridge?: Pick<Bridge, 'invoke' | 'transformCallback' | 'unregisterCallback'>;
  }
}

export interface InvokeOptions {
  headers?: Record<string, string>;
  /** Bytes sent as they are, as the request body; the arguments then travel beside them. */
  body?: Blob | ArrayBuffer | ArrayBufferView;
}

export type InvokeArgs = Record<string, unknown>;

/** An argument object that carries this key as a method supplies its own form for the host. */
export const SERIALIZE_TO_IPC_FN = '__VELMORA_TO_IPC_KEY__';

function bridge(): Bridge {
  const b = typeof window !== 'undefined' ? window.__VELMORA_IPC__ : undefined;
  if (!b) throw new Error('desktop host is not available');
  return b;
}

// The bridge serves only the app's own scripts. When a WebDriver session
// drives the page, its scripts reach it through this, as the app's code does
// (arguments passed on untouched).
if (typeof window !== 'undefined' && typeof navigator !== 'undefined' && navigator.webdriver === true) {
  Object.defineProperty(window, '__velmoraBridge', {
    value: Object.freeze({
      invoke: (cmd: string, args?: unknown, options?: InvokeOptions) =>
        Promise.resolve(bridge().invoke(cmd, args, options)),
      transformCallback: (cb: (payload: unknown) => void, once?: boolean) =>
        Number(bridge().transformCallback(cb, once)),
      unregisterCallback: (id: number) => {
        bridge().unregisterCallback(id);
      },
    }),
  });
}

/** True when the page runs inside the desktop host (the bridge object exists). */
export function isDesktopHost(): boolean {
  return typeof window !== 'undefined' && '__VELMORA_IPC__' in window;
}

function toIpc(value: unknown): unknown {
  if (value === null || typeof value !== 'object') return value;
  const own = (value as Record<string, unknown>)[SERIALIZE_TO_IPC_FN];
  if (typeof own === 'function') return (own as () => unknown).call(value);
  if (Array.isArray(value)) return value.map(toIpc);
  if (Object.getPrototypeOf(value) !== Object.prototype) return value;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value)) out[k] = toIpc(v);
  return out;
}

// The bridge answers only calls whose caller it sees on the stack: the engine
// drops the frame of a strict-mode function ending in "return f()", so no call
// of the bridge here is the last thing its function does.
export function transformCallback<T = unknown>(callback?: (response: T) => void, once = false): number {
  return Number(bridge().transformCallback(callback as (payload: unknown) => void, once));
}

export function unregisterCallback(id: number): void {
  bridge().unregisterCallback(id);
}

export async function invoke<T>(cmd: string, args: InvokeArgs = {}, options?: InvokeOptions): Promise<T> {
  return (await bridge().invoke(cmd, toIpc(args), options)) as T;
}

export function convertFileSrc(filePath: string, protocol = 'asset'): string {
  return bridge().convertFileSrc(filePath, protocol);
}

/** A host-side object the page holds by number. */
export class Resource {
  readonly #rid: number;
  constructor(rid: number) {
    this.#rid = rid;
  }
  get rid(): number {
    return this.#rid;
  }
  async close(): Promise<void> {
    return invoke('plugin:resources|close', { rid: this.rid });
  }
}

/** Image arguments travel as their resource number; paths and bytes as they are. */
export function transformImage<T>(image: string | Uint8Array | ArrayBuffer | number[] | Resource | null | undefined): T {
  if (image == null) return image as T;
  if (typeof image === 'string') return image as T;
  if (image instanceof Uint8Array) return Array.from(image) as T;
  if (image instanceof ArrayBuffer) return Array.from(new Uint8Array(image)) as T;
  if (image instanceof Resource) return image.rid as T;
  return image as T;
}

/** A stream of messages from the host for one call (download progress and the like). */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (response: T) => void = () => {};
  constructor(onmessage?: (response: T) => void) {
    if (onmessage) this.onmessage = onmessage;
    this.id = transformCallback<T>((m) => this.onmessage(m));
  }
  [SERIALIZE_TO_IPC_FN](): string {
    return `__CHANNEL__:${this.id}`;
  }
  toJSON(): string {
    return this[SERIALIZE_TO_IPC_FN]();
  }
}

export function currentWindowLabel(): string {
  return bridge().metadata.currentWindow.label;
}

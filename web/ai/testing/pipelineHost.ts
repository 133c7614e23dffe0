// Tests only: a stand-in for the desktop host's side of the image pipeline,
// behind a page bridge like the one the host injects. Commands are answered by
// the test's functions (a thrown or rejected value is the host's refusal);
// `emit` delivers an `ai-image-log` event to every subscription, as the host
// does, each as its own task when asked.
export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

export type CommandAnswer = (args: Record<string, unknown>) => unknown;

export interface FakePipelineHost {
  calls: HostCall[];
  /** Answers by command name; a missing one refuses with "Command … not found". */
  answers: Record<string, CommandAnswer>;
  emit(line: string, stream?: 'out' | 'err'): void;
  /** Subscriptions to ai-image-log that are in place now. */
  subscriptions(): number;
  /** Makes the next subscription attempt fail. */
  refuseNextListen(): void;
}

export function installPipelineHost(answers: Record<string, CommandAnswer> = {}): FakePipelineHost {
  const callbacks = new Map<number, (payload: unknown) => void>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextCallback = 1;
  let nextEvent = 1;
  let refuseListen = false;
  const calls: HostCall[] = [];
  const host: FakePipelineHost = {
    calls,
    answers,
    emit(line, stream = 'out') {
      for (const [eventId, l] of [...listeners]) {
        if (l.event !== 'ai-image-log') continue;
        callbacks.get(l.handler)?.({ event: 'ai-image-log', id: eventId, payload: { stream, line } });
      }
    },
    subscriptions: () => [...listeners.values()].filter((l) => l.event === 'ai-image-log').length,
    refuseNextListen() {
      refuseListen = true;
    },
  };
  const bridge = {
    async invoke(cmd: string, args: Record<string, unknown>) {
      if (cmd === 'plugin:event|listen') {
        if (refuseListen) {
          refuseListen = false;
          throw 'event service unavailable';
        }
        const eventId = nextEvent++;
        listeners.set(eventId, { event: String(args.event), handler: Number(args.handler) });
        return eventId;
      }
      if (cmd === 'plugin:event|unlisten') {
        listeners.delete(Number(args.eventId));
        return null;
      }
      calls.push({ cmd, args });
      const answer = host.answers[cmd];
      if (!answer) throw `Command ${cmd} not found`;
      return answer(args);
    },
    transformCallback(cb: (payload: unknown) => void) {
      const id = nextCallback++;
      callbacks.set(id, cb);
      return id;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    convertFileSrc: (p: string) => `asset://localhost/${encodeURIComponent(p)}`,
    metadata: { currentWindow: { label: 'main' }, currentWebview: { windowLabel: 'main', label: 'main' } },
  };
  Object.defineProperty(window, '__VELMORA_IPC__', { value: bridge, configurable: true });
  return host;
}

/** A readiness answer with every field, the given ones replaced. */
export function detectAnswer(fields: Partial<Record<string, unknown>> = {}) {
  return {
    python: 'python3',
    python_version: 'Python 3.11.2',
    root: '/pipe',
    pipeline: true,
    comfy: false,
    ollama: false,
    ready: true,
    hint: 'ComfyUI 没起，出图时会自动拉起',
    ...fields,
  };
}

export function fileEntry(path: string, modified: number, title = '') {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return { name, path, rel: path.replace(/^\/pipe\//, ''), title, size: 10, modified };
}

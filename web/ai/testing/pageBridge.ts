// Tests only: a stand-in for the page bridge the desktop host injects, so
// that the shell's gateway takes its desktop half. Host commands are answered
// by `invoke` (a thrown text is the host's refusal).
export type HostInvoke = (cmd: string, args: Record<string, string>) => unknown;

export function installPageBridge(invoke: HostInvoke): void {
  const bridge = {
    invoke: async (cmd: string, args: Record<string, string>) => invoke(cmd, args),
    transformCallback: () => 1,
    unregisterCallback: () => {},
    convertFileSrc: (p: string) => p,
    metadata: { currentWindow: { label: 'main' }, currentWebview: { windowLabel: 'main', label: 'main' } },
  };
  Object.defineProperty(window, '__VELMORA_IPC__', { value: bridge, configurable: true });
}

export function removePageBridge(): void {
  delete (window as { __VELMORA_IPC__?: unknown }).__VELMORA_IPC__;
}

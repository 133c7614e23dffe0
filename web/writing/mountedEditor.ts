// The editor that is mounted now, for the end-to-end tests' automation hooks.
import type { EditorHandle } from './editorHandle';

let mounted: EditorHandle | null = null;

export function setMountedEditor(handle: EditorHandle | null): void {
  mounted = handle;
}

export function mountedEditor(): EditorHandle | null {
  return mounted;
}

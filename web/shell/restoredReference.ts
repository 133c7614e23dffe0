// A draft restored at start is shown against an empty disk text, so it counts
// as unsaved. What its file holds is read once: when that is still the text
// the draft was measured against (or the draft kept no record of it), it is
// the reference a save compares with, so nobody is asked about a change on
// disk that did not happen. A file changed since the draft was written is
// what the question is for, and it is still asked.
import { useEffect, useRef } from 'react';
import { textFingerprint } from './textFingerprint';

/** The draft restored at start: its path, and the fingerprint of the disk text it kept. */
export interface RestoredDraftInfo {
  path: string | null;
  diskHash?: string;
}

export interface RestoredReferenceOptions {
  restoredDraft: RestoredDraftInfo | null;
  readPath: (path: string) => Promise<string | null>;
  filePath: string | null;
  diskText: string;
  setDiskText: (text: string) => void;
}

/** Gives the text a save of the path compares the file with; a save started before the read awaits it. */
export function useRestoredDraftReference(o: RestoredReferenceOptions): (path: string) => Promise<string> {
  const reference = useRef<{ path: string; text: Promise<string | null> } | null>(null);
  const latest = useRef(o);
  latest.current = o;
  const restoredAtStart = useRef(o.restoredDraft);

  useEffect(() => {
    const restored = restoredAtStart.current;
    if (restored === null || restored.path === null) return;
    const path = restored.path;
    const text = latest.current
      .readPath(path)
      .then((onDisk) => {
        if (onDisk === null) return null;
        if (restored.diskHash !== undefined && restored.diskHash !== textFingerprint(onDisk)) return null;
        return onDisk;
      })
      .catch(() => null);
    reference.current = { path, text };
    void text.then((found) => {
      const now = latest.current;
      // Only while the restored text is still shown against the empty disk text.
      if (found === null || now.filePath !== path || now.diskText !== '') return;
      now.setDiskText(found);
    });
  }, []);

  const { diskText } = o;
  return async (path: string): Promise<string> => {
    const known = reference.current;
    if (diskText !== '' || known === null || known.path !== path) return diskText;
    return (await known.text) ?? diskText;
  };
}

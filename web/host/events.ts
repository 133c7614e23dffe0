// The window and the host's events: the unsaved flag and the close flow, the
// window title, and the subscriptions to close requests and handed-over files.
import { invoke } from '../../framework/js/core';
import { isDesktopShell } from './bridge';
import { flushDeferredWrites, hasDeferredWrites, onDeferredWrites } from './deferredWrites';
import { forgetReadAhead, readAhead } from './files';
import { loadEventModule, loadWindowModule } from './hostModules';

// The host holds a close back while the unsaved flag is set and asks the page.
// The page's own flag (an unsaved document) brings the close prompt; a storage
// write still held back sets the flag too, and such a close is answered here:
// the writes are done and the window closes, with no question asked.
let pageUnsaved = false;

function sendUnsaved(): void {
  invoke('set_unsaved_cmd', { unsaved: pageUnsaved || hasDeferredWrites() }).catch(() => {});
}

export function setUnsaved(flag: boolean): void {
  if (!isDesktopShell) return;
  pageUnsaved = flag;
  // The page reports its flag from its first render on: answering is ready before any write is held.
  answerClosesForHeldWrites();
  sendUnsaved();
}

/**
 * An edit was recorded: a clean page is unsaved from this task on. The report
 * after the next render follows with the exact state (an edit can also bring
 * back the saved text).
 */
export function noteUnsavedEdit(): void {
  if (isDesktopShell && !pageUnsaved) setUnsaved(true);
}

/**
 * The page lets the window close: every write held back is done first, and
 * the draft holds the latest text, also that of an edit made later in this
 * same task (the window closes only after the host has the call).
 */
export function confirmClose(): void {
  writeLatestDraft();
  flushDeferredWrites();
  if (!isDesktopShell) return;
  invoke('confirm_close_cmd').catch(() => {});
  queueMicrotask(() => {
    writeLatestDraft();
    flushDeferredWrites();
  });
}

let answeringCloses = false;

function answerClosesForHeldWrites(): void {
  if (answeringCloses) return;
  answeringCloses = true;
  loadEventModule()
    .then(({ listen }) =>
      listen('velmora://close-requested', () => {
        if (!pageUnsaved && hasDeferredWrites()) confirmClose();
      }),
    )
    .catch(() => {
      answeringCloses = false;
    });
}

if (isDesktopShell) {
  onDeferredWrites((pending) => {
    // From the first held write on, for the life of the page.
    if (pending) answerClosesForHeldWrites();
    sendUnsaved();
  });
}

export function setWindowTitle(title: string): void {
  if (!isDesktopShell) return;
  loadWindowModule()
    .then(({ getCurrentWindow }) => getCurrentWindow().setTitle(title))
    .catch(() => {});
}

/**
 * The name the print dialog offers when the next print goes to a file (the
 * toolkit's own is "output"). Desktop only; waited for, so the name is in
 * place before the print starts; a failure is no reason not to print.
 */
export async function setPrintName(name: string): Promise<void> {
  if (!isDesktopShell) return;
  await invoke('set_print_name_cmd', { name }).catch(() => {});
}

type Unsubscribe = () => void;

// A subscription that may complete after its owner has already let go of it:
// in that case it is ended the moment it arrives.
function liveSubscription() {
  let live = true;
  let off: Unsubscribe | null = null;
  return {
    get live() {
      return live;
    },
    attach(unlisten: Unsubscribe) {
      if (live) off = unlisten;
      else unlisten();
    },
    end() {
      live = false;
      const o = off;
      off = null;
      o?.();
    },
  };
}

// The handlers that show the close prompt, also for a close the check below finds unsaved.
const promptHandlers = new Set<() => void>();

export function onCloseRequested(handler: () => void): Unsubscribe {
  if (!isDesktopShell) return () => {};
  const sub = liveSubscription();
  const prompt = () => handler();
  promptHandlers.add(prompt);
  loadEventModule()
    .then(({ listen }) =>
      listen('velmora://close-requested', () => {
        // Only the page's own flag asks the page; held writes alone are answered above.
        if (sub.live && pageUnsaved) handler();
      }),
    )
    .then((off) => sub.attach(off))
    .catch(() => {});
  return () => {
    promptHandlers.delete(prompt);
    sub.end();
  };
}

// The host asks at every close while its flag is clear ("velmora://close-check"):
// the flag travels by an asynchronous call, so a close right after an edit
// finds it clear. The page answers in the task that runs the question, from
// its latest text: `closeCheck` writes the draft of that text and tells
// whether it is unsaved. Unsaved: the prompt, and the flag set for the closes
// that follow; else the window closes.
type CloseCheck = () => boolean;
let closeCheck: CloseCheck | null = null;
let answeringChecks = false;

function writeLatestDraft(): void {
  try {
    closeCheck?.();
  } catch {
    // The close goes on: the writer chose it.
  }
}

function answerCloseCheck(): void {
  let unsaved = pageUnsaved;
  const check = closeCheck;
  if (check) {
    try {
      unsaved = check();
    } catch {
      // A check that fails cannot vouch for the text: the writer is asked.
      unsaved = true;
    }
  }
  if (!unsaved) {
    confirmClose();
    return;
  }
  flushDeferredWrites();
  pageUnsaved = true;
  sendUnsaved();
  for (const prompt of [...promptHandlers]) prompt();
}

/** The page's answer to the host's close check; the last one registered answers. */
export function onCloseCheck(check: CloseCheck): Unsubscribe {
  if (!isDesktopShell) return () => {};
  closeCheck = check;
  if (!answeringChecks) {
    answeringChecks = true;
    loadEventModule()
      .then(({ listen }) => listen('velmora://close-check', answerCloseCheck))
      .catch(() => {
        answeringChecks = false;
      });
  }
  return () => {
    if (closeCheck === check) closeCheck = null;
  };
}

// The file the program was started with is taken from the host once per
// page, so that the start-up choice can know of it before the first render,
// and it is handed to the first live subscriber only.
let startFile: Promise<string | null> | null = null;
let startFileKnown: string | null = null;
let startFileHandedOver = false;
// A later launch's path taken from the slot for a subscriber that let go meanwhile: the next one gets it.
let heldOverPath: string | null = null;
// Settles once the handler that took the start file has finished with it (shown or refused).
let startFileDone: () => void = () => {};
const startFileSettled = new Promise<void>((settle) => (startFileDone = settle));

export function takeStartFile(): Promise<string | null> {
  if (!isDesktopShell) return Promise.resolve(null);
  if (startFile === null) {
    startFile = invoke<unknown>('take_pending_open').then(
      (path) => {
        startFileKnown = typeof path === 'string' && path !== '' ? path : null;
        // Read while the first screen is drawn; its open takes the text.
        if (startFileKnown !== null) readAhead(startFileKnown);
        return startFileKnown;
      },
      () => null,
    );
  }
  return startFile;
}

/** The start file once `takeStartFile` has settled; null before, or when there is none. */
export function knownStartFile(): string | null {
  return startFileKnown;
}

/**
 * Resolves once the start file has been opened (or its open refused) by the
 * handler it was handed to, as far as that handler's promise tells; at once
 * when the program was started without one.
 */
export function startFileOpened(): Promise<void> {
  return takeStartFile().then((path) => (path === null ? undefined : startFileSettled));
}

/** A handler may answer a promise that settles when it has finished with the path. */
export type OpenFileHandler = (path: string) => void | Promise<void>;

export function onOpenFileRequest(handler: OpenFileHandler): Unsubscribe {
  if (!isDesktopShell) return () => {};
  const sub = liveSubscription();
  void takeStartFile().then((path) => {
    if (!sub.live) return;
    if (path !== null && !startFileHandedOver) {
      startFileHandedOver = true;
      const done = () => {
        forgetReadAhead();
        startFileDone();
      };
      void Promise.resolve(handler(path)).then(done, done);
    }
    const held = heldOverPath;
    heldOverPath = null;
    if (held !== null) handler(held);
  });
  // A failure to subscribe is left to the page's handler of unhandled rejections.
  void loadEventModule()
    .then(({ listen }) =>
      listen<unknown>('velmora://open-file', (e) => {
        if (sub.live && typeof e.payload === 'string' && e.payload !== '') handler(e.payload);
      }),
    )
    .then((off) => {
      sub.attach(off);
      // A launch handed over while nothing listened waits in the host's slot;
      // from now on every launch comes as an event.
      if (!sub.live) return;
      void takeStartFile()
        .then(() => invoke<unknown>('take_pending_open'))
        .then(
          (path) => {
            if (typeof path !== 'string' || path === '') return;
            if (sub.live) handler(path);
            else heldOverPath = path;
          },
          () => {},
        );
    });
  return () => sub.end();
}

// The command table of writing mode: one action per toolbar id that has a
// command. It only chooses the text operation or the shell operation each id
// stands for; the shell builds it anew on every render from its current
// operations. An id whose target is not there (an input left out) gets no
// action, and the toolbar shows it disabled.
import type { Dispatch, SetStateAction } from 'react';
import { pictureMarkdown } from '../../blocks';
import { imagePathBreakText } from '../../shell/imageLink';
import { nextThemeMode, type ThemeMode } from '../../shell/theme';
import type { EditorSlot } from '../editorHandle';
import type { ViewMode } from '../editorPrefs';
import { insertAtSelection, prefixLines, stripLinePrefix, tidyMarkdown, toggleHeading, toggleList, toggleWrap, type TextOperation } from '../textOperations';

export interface DocumentCommandsInput {
  handleNew: () => unknown;
  handleOpen: () => unknown;
  handleSave: () => unknown;
  history: { undo(): string | null; redo(): string | null };
  setDocState: (text: string) => void;
  editor: EditorSlot;
  applyEdit: (operation: TextOperation) => void;
  doc: string;
  commitDoc: (text: string) => void;
  setStatus: (text: string | null) => void;
  setFindOpen: (open: boolean) => void;
  /** Absent until the link dialog can be shown. */
  setLinkDraft?: (draft: { initialText: string } | null) => void;
  setWelcomeOpen: (open: boolean) => void;
  setAboutOpen: (open: boolean) => void;
  /** Absent until the import dialog can be shown. */
  setImportOpen?: (open: boolean) => void;
  /** Absent until the QR dialog can be shown. */
  setQrOpen?: (open: boolean) => void;
  setMode: (mode: ViewMode) => void;
  appMode: ViewMode;
  theme: { mode: ThemeMode; setTheme: (mode: ThemeMode) => void };
  setSidebarOpen: Dispatch<SetStateAction<boolean>>;
  setFocusMode: Dispatch<SetStateAction<boolean>>;
  /** Asks for one image: a path on the desktop, a data URL in a plain browser; null when nothing was picked. */
  pickImage: () => Promise<string | null>;
}

export type CommandAction = () => void;
export type DocumentCommands = Partial<Record<string, CommandAction>>;

const nextViewMode: Readonly<Record<ViewMode, ViewMode>> = { write: 'split', split: 'preview', preview: 'write' };

/**
 * The image's alternative text: the last path segment without a final
 * extension, else "图片". A data URL (the browser's pick) names no file: its
 * last "segment" would be a piece of the encoded bytes.
 */
export function imageAltText(picked: string): string {
  if (/^data:/i.test(picked)) return '图片';
  const last = picked.slice(Math.max(picked.lastIndexOf('/'), picked.lastIndexOf('\\')) + 1);
  return last.replace(/\.[A-Za-z0-9]+$/, '') || '图片';
}

const quote: TextOperation = (text, selection) => stripLinePrefix(text, selection, /^>\s?/) ?? prefixLines(text, selection, '> ');

// The caret lands on the empty line between the fences.
const codeBlock: TextOperation = (text, selection) => insertAtSelection(text, selection, '\n```\n\n```\n', 5);
// The caret lands right after the rule's three hyphens.
const horizontalRule: TextOperation = (text, selection) => insertAtSelection(text, selection, '\n\n---\n\n', 5);

export function documentCommands(input: DocumentCommandsInput): DocumentCommands {
  const { applyEdit, editor, history, setDocState } = input;
  const edit = (operation: TextOperation): CommandAction => () => applyEdit(operation);
  const step = (take: () => string | null): CommandAction => () => {
    const text = take();
    if (text !== null) setDocState(text);
  };

  const commands: DocumentCommands = {
    newFile: () => void input.handleNew(),
    open: () => void input.handleOpen(),
    save: () => void input.handleSave(),
    undo: step(() => history.undo()),
    redo: step(() => history.redo()),
    selectAll: () => editor.current?.el?.select(),
    find: () => input.setFindOpen(true),
    heading1: edit((t, s) => toggleHeading(t, s, 1)),
    heading2: edit((t, s) => toggleHeading(t, s, 2)),
    heading3: edit((t, s) => toggleHeading(t, s, 3)),
    bold: edit((t, s) => toggleWrap(t, s, '**')),
    italic: edit((t, s) => toggleWrap(t, s, '*')),
    unorderedList: edit((t, s) => toggleList(t, s, false)),
    orderedList: edit((t, s) => toggleList(t, s, true)),
    quote: edit(quote),
    image: () =>
      // A failing picker is not reported here: the rejection reaches the error ledger.
      void input.pickImage().then((picked) => {
        if (!picked) return;
        const piece = pictureMarkdown(imageAltText(picked), picked);
        if (piece === null) input.setStatus(imagePathBreakText);
        else applyEdit((t, s) => insertAtSelection(t, s, piece));
      }),
    codeBlock: edit(codeBlock),
    horizontalRule: edit(horizontalRule),
    formatCode: () => {
      input.commitDoc(tidyMarkdown(input.doc));
      input.setStatus('已整理格式');
    },
    preview: () => input.setMode(nextViewMode[input.appMode] ?? 'write'),
    theme: () => input.theme.setTheme(nextThemeMode(input.theme.mode)),
    sidebar: () => input.setSidebarOpen((open) => !open),
    focus: () => input.setFocusMode((on) => !on),
    welcome: () => input.setWelcomeOpen(true),
    about: () => input.setAboutOpen(true),
  };

  const { setLinkDraft, setImportOpen, setQrOpen } = input;
  if (setImportOpen) commands.importArticle = () => setImportOpen(true);
  if (setQrOpen) commands.qr = () => setQrOpen(true);
  if (setLinkDraft) {
    commands.link = () => {
      const el = editor.current?.el;
      const start = el?.selectionStart ?? 0;
      const end = el?.selectionEnd ?? 0;
      setLinkDraft({ initialText: start < end ? (el?.value ?? input.doc).slice(start, end) : '' });
    };
  }
  return commands;
}

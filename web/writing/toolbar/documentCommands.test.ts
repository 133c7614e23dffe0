// The command table against a fake shell: an editor that holds a text and a
// selection, the shell's real edit funnel and undo history around it.
import { describe, expect, it, vi } from 'vitest';
import { createContentOperations } from '../../shell/contentOperations';
import { UndoStacks } from '../../shell/undoHistory';
import type { ThemeMode } from '../../shell/theme';
import type { EditorElement, EditorHandle, EditorSlot } from '../editorHandle';
import type { ViewMode } from '../editorPrefs';
import { imagePathBreakText } from '../../shell/imageLink';
import { documentCommands, imageAltText, type DocumentCommandsInput } from './documentCommands';

function fakeShell(text: string, start = text.length, end = start, overrides: Partial<DocumentCommandsInput> = {}) {
  const shell = { doc: text, sel: { start, end }, pending: null as { start: number; end: number } | null, mode: 'split' as ViewMode, theme: 'system' as ThemeMode, statuses: [] as (string | null)[] };
  const history = new UndoStacks(text, () => 0);
  const el = {
    get value() {
      return shell.doc;
    },
    get selectionStart() {
      return shell.sel.start;
    },
    get selectionEnd() {
      return shell.sel.end;
    },
    setSelectionRange: (s: number, e: number) => void (shell.sel = { start: s, end: e }),
    select: () => void (shell.sel = { start: 0, end: shell.doc.length }),
    focus: () => {},
  } as unknown as EditorElement;
  const handle: EditorHandle = { el, focus: () => {}, setSelection: (s, e) => void (shell.pending = { start: s, end: e }) };
  const editor: EditorSlot = { current: handle };
  // As the editor does: the requested selection lands with the next text.
  const show = (next: string) => {
    shell.doc = next;
    if (shell.pending) shell.sel = shell.pending;
    shell.pending = null;
  };
  const commitDoc = (next: string) => {
    show(next);
    history.commit(next);
  };
  const input = (): DocumentCommandsInput => ({
    handleNew: vi.fn(),
    handleOpen: vi.fn(),
    handleSave: vi.fn(),
    history,
    setDocState: show,
    editor,
    applyEdit: createContentOperations({ doc: shell.doc, platformId: 'weixin', highlightThemeId: 'x', editor, commitDoc, setStatus: () => {}, shellMode: 'writing', setShellMode: () => {}, setImportOpen: () => {} }).applyEdit,
    doc: shell.doc,
    commitDoc,
    setStatus: (s) => void shell.statuses.push(s),
    setFindOpen: vi.fn(),
    setLinkDraft: vi.fn(),
    setWelcomeOpen: vi.fn(),
    setAboutOpen: vi.fn(),
    setMode: (m) => void (shell.mode = m),
    appMode: shell.mode,
    theme: { mode: shell.theme, setTheme: (m) => void (shell.theme = m) },
    setSidebarOpen: vi.fn(),
    setFocusMode: vi.fn(),
    pickImage: async () => null,
    ...overrides,
  });
  // Built anew for every command, as the shell does on every render.
  const run = (id: string) => documentCommands(input())[id]!();
  return { shell, history, editor, run, input };
}

describe('document commands on the editor', () => {
  // [command, text, selection, text after, selection after]
  const rows: Array<[string, string, [number, number], string, [number, number]]> = [
    ['bold', 'a word', [2, 6], 'a **word**', [4, 8]],
    ['bold', 'a **word**', [2, 10], 'a word', [2, 6]],
    ['italic', 'x', [0, 1], '*x*', [1, 2]],
    ['heading2', 'title', [0, 0], '## title', [3, 8]],
    ['quote', 'a\n\nb', [0, 4], '> a\n> \n> b', [2, 10]],
    ['quote', '> a\n>b', [0, 6], 'a\nb', [0, 3]],
    ['unorderedList', 'a\nb', [0, 3], '- a\n- b', [2, 7]],
    ['orderedList', 'a\nb', [0, 3], '1. a\n2. b', [3, 9]],
    // The caret on the empty line between the fences.
    ['codeBlock', '', [0, 0], '\n```\n\n```\n', [5, 5]],
    // The caret right after the rule's three hyphens.
    ['horizontalRule', 'ab', [1, 1], 'a\n\n---\n\nb', [6, 6]],
  ];
  it.each(rows)('%s on %j', (id, text, [start, end], after, [s, e]) => {
    const { shell, run } = fakeShell(text, start, end);
    run(id);
    expect(shell.doc).toBe(after);
    expect(shell.sel).toEqual({ start: s, end: e });
  });

  it('typed text after the code block goes inside it', () => {
    const { shell, run } = fakeShell('');
    run('codeBlock');
    const { start } = shell.sel;
    expect(shell.doc.slice(0, start) + 'x' + shell.doc.slice(start)).toBe('\n```\nx\n```\n');
  });

  it('one undo takes the command back through setDocState, adding no step; redo brings it again', () => {
    const { shell, history, run } = fakeShell('a word', 2, 6);
    run('bold');
    expect(history.depth).toEqual({ undo: 1, redo: 0 });
    run('undo');
    expect(shell.doc).toBe('a word');
    expect(history.depth).toEqual({ undo: 0, redo: 1 });
    run('redo');
    expect(shell.doc).toBe('a **word**');
    expect(history.depth).toEqual({ undo: 1, redo: 0 });
    run('redo');
    expect(shell.doc).toBe('a **word**');
  });

  it('formatCode commits the tidied text and says so, also when it was tidy', () => {
    const { shell, history, run } = fakeShell('#  a\n\n\n\nb');
    run('formatCode');
    expect(shell.doc).toBe('#  a\n\nb');
    run('formatCode');
    expect(history.depth.undo).toBe(1);
    expect(shell.statuses).toEqual(['已整理格式', '已整理格式']);
  });

  it('selectAll selects the whole text', () => {
    const { shell, run } = fakeShell('abc', 1, 1);
    run('selectAll');
    expect(shell.sel).toEqual({ start: 0, end: 3 });
  });
});

describe('document commands of the shell', () => {
  it('preview cycles write, split, preview, write', () => {
    const { shell, run } = fakeShell('');
    const seen: ViewMode[] = [];
    for (let i = 0; i < 4; i++) {
      run('preview');
      seen.push(shell.mode);
    }
    expect(seen).toEqual(['preview', 'write', 'split', 'preview']);
  });

  it('theme cycles light, dark, system, light', () => {
    const { shell, run } = fakeShell('');
    const seen: ThemeMode[] = [];
    for (let i = 0; i < 3; i++) {
      run('theme');
      seen.push(shell.theme);
    }
    expect(seen).toEqual(['light', 'dark', 'system']);
  });

  it('link hands the selected text to the dialog, and an empty text without a selection or an editor', () => {
    const setLinkDraft = vi.fn();
    const withSelection = fakeShell('see here', 4, 8, { setLinkDraft });
    withSelection.run('link');
    const caret = fakeShell('see here', 4, 4, { setLinkDraft });
    caret.run('link');
    const none = fakeShell('see here', 4, 8, { setLinkDraft });
    none.editor.current = null;
    none.run('link');
    expect(setLinkDraft.mock.calls).toEqual([[{ initialText: 'here' }], [{ initialText: '' }], [{ initialText: '' }]]);
  });

  it('ids without their target have no action', () => {
    const { input } = fakeShell('');
    const table = documentCommands({ ...input(), setLinkDraft: undefined, setQrOpen: undefined, setImportOpen: undefined });
    expect(['link', 'qr', 'importArticle', 'fontSettings', 'emoji', 'smartCompletion', 'syntaxCheck'].filter((id) => table[id])).toEqual([]);
    const full = documentCommands({ ...input(), setQrOpen: vi.fn(), setImportOpen: vi.fn() });
    expect(['link', 'qr', 'importArticle'].filter((id) => full[id])).toHaveLength(3);
  });

  it('without an editor the edits change nothing and selectAll does nothing', () => {
    const { shell, editor, run } = fakeShell('abc', 0, 3);
    editor.current = null;
    for (const id of ['bold', 'heading1', 'quote', 'codeBlock', 'selectAll']) run(id);
    expect(shell.doc).toBe('abc');
    expect(shell.sel).toEqual({ start: 0, end: 3 });
  });
});

describe('the image command', () => {
  it.each([
    ['C:\\pics\\cat.final.PNG', 'cat.final'],
    ['/home/w/my photo.png', 'my photo'],
    ['.png', '图片'],
    ['data:image/png;base64,iVBO/Rw0K.Gg', '图片'],
    ['https://x.test/a/b', 'b'],
  ])('%s is named %s', (picked, alt) => {
    expect(imageAltText(picked)).toBe(alt);
  });

  it('inserts the picked image at the selection, the path in angle brackets; a cancelled pick inserts nothing', async () => {
    const picked = fakeShell('ab', 1, 1, { pickImage: async () => 'C:\\pics\\cat.final.PNG' });
    picked.run('image');
    await vi.waitFor(() => expect(picked.shell.doc).toBe('a![cat.final](<C:\\pics\\cat.final.PNG>)b'));
    expect(picked.shell.sel.start).toBe(picked.shell.doc.length - 1);
    const cancelled = fakeShell('ab', 1, 1, { pickImage: async () => null });
    cancelled.run('image');
    await Promise.resolve();
    expect(cancelled.shell.doc).toBe('ab');
  });

  it('writes a path with spaces and brackets as every picture address is written, and refuses one with a line break', async () => {
    const picked = fakeShell('', 0, 0, { pickImage: async () => '/home/u/a (1) <x>.png' });
    picked.run('image');
    await vi.waitFor(() => expect(picked.shell.doc).toBe('![a (1) <x>](</home/u/a (1%29 \\<x\\>.png>)'));
    const broken = fakeShell('ab', 1, 1, { pickImage: async () => '/home/u/a\nb.png' });
    broken.run('image');
    await vi.waitFor(() => expect(broken.shell.statuses).toEqual([imagePathBreakText]));
    expect(broken.shell.doc).toBe('ab');
  });
});

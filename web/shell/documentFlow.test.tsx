// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  changedOnDiskQuestion,
  isAbsolutePath,
  replaceUnsavedQuestion,
  revertDraftQuestion,
  useDirtyReporting,
  useDocumentFlow,
  type DocumentFlowOptions,
  type DocumentHost,
} from './documentFlow';
import type { ShellMode } from './shellMode';
import { useUndoHistory } from './undoHistory';
import { loadLocalVersions, type LocalVersion } from '../writing/versions';
import type { RecentFile } from './recentFiles';
import {
  computeStartupChoice,
  draftKey,
  readDraft,
  resetDraftSession,
  textFingerprint,
  waitingDrafts,
  writeDraft,
  type Draft,
} from './drafts';

// A fake host: files on "disk"; a write can fail, or wait for `release`.
function fakeHost(files: Record<string, string> = {}) {
  const control = {
    disk: new Map(Object.entries(files)),
    failWrite: null as string | null,
    gate: null as Promise<void> | null,
    saveAsAnswer: '/docs/chosen.md' as string | null,
    openAnswer: null as { path: string; content: string } | null,
    writes: [] as Array<[string, string]>,
  };
  let release = () => {};
  const host: DocumentHost = {
    openFile: vi.fn(async () => control.openAnswer),
    readPath: vi.fn(async (p: string) => control.disk.get(p) ?? null),
    readFile: vi.fn(async (p: string) => {
      const text = control.disk.get(p);
      if (text === undefined) throw new Error('文件不存在，或者不是 UTF-8 文本');
      return text;
    }),
    writeFile: vi.fn(async (p: string, c: string) => {
      if (control.failWrite !== null) throw new Error(control.failWrite);
      if (control.gate) await control.gate;
      control.disk.set(p, c);
      control.writes.push([p, c]);
    }),
    saveFileAs: vi.fn(async (_name: string, c: string) => {
      const p = control.saveAsAnswer;
      if (p) control.disk.set(p, c);
      return p;
    }),
  };
  const hold = () => {
    control.gate = new Promise<void>((resolve) => (release = resolve));
  };
  return { host, control, hold, release: () => release() };
}

interface Start {
  doc: string;
  diskText: string;
  filePath: string | null;
  draftRestored?: boolean;
}

function mount(start: Start, host: DocumentHost, answers: boolean[] = [], extra: Partial<DocumentFlowOptions> = {}) {
  const asked: string[] = [];
  const confirm = vi.fn(async (q: string) => {
    asked.push(q);
    return answers.shift() ?? false;
  });
  const status: Array<string | null> = [];
  const alerts: Array<string | null> = [];
  const hook = renderHook(() => {
    const [doc, setDoc] = useState(start.doc);
    const [diskText, setDiskText] = useState(start.diskText);
    const [filePath, setFilePath] = useState(start.filePath);
    const [draftRestored, setDraftRestored] = useState(start.draftRestored ?? false);
    const [versions, setVersions] = useState<LocalVersion[]>([]);
    const [recent, setRecent] = useState<RecentFile[]>([]);
    const [mode, setShellMode] = useState<ShellMode>('assistant');
    const history = useUndoHistory(start.doc);
    const flow = useDocumentFlow({
      doc,
      diskText,
      filePath,
      setDocState: setDoc,
      replaceDoc: (text) => {
        history.seal();
        setDoc(text);
        history.commit(text);
        history.seal();
      },
      setDiskText,
      setFilePath,
      setDraftRestored,
      history,
      setVersions,
      setRecent,
      setShellMode,
      setStatus: (t) => status.push(t),
      setAlert: (t) => alerts.push(t),
      host,
      confirm,
      ...extra,
    });
    const commitDoc = (text: string) => {
      setDoc(text);
      history.commit(text);
    };
    return { flow, doc, diskText, filePath, draftRestored, versions, recent, mode, history, commitDoc };
  });
  const now = () => hook.result.current;
  return { now, asked, status, alerts };
}

beforeEach(() => {
  localStorage.clear();
  resetDraftSession();
});

function putDraft(key: string, d: Partial<Draft> & { content: string }) {
  localStorage.setItem(key, JSON.stringify({ path: null, name: '', savedAt: 1, dirty: true, ...d }));
}
afterEach(cleanup);

describe('save', () => {
  it('asks before overwriting a restored draft whenever the file is not empty', async () => {
    const { host, control } = fakeHost({ '/docs/a.md': 'text on disk' });
    const app = mount({ doc: 'restored draft', diskText: '', filePath: '/docs/a.md', draftRestored: true }, host, [false]);
    let saved: boolean | undefined;
    await act(async () => {
      saved = await app.now().flow.handleSave();
    });
    expect(app.asked).toEqual([changedOnDiskQuestion]);
    expect(saved).toBe(false);
    expect(control.writes).toEqual([]);
    expect(loadLocalVersions('/docs/a.md')).toEqual([]);
    expect(app.now().flow.dirty).toBe(true);
  });

  it.each([
    ['the file still holds what the draft was measured against', textFingerprint('on disk'), []],
    ['the draft kept no record of the file (written by an earlier version)', undefined, []],
    ['the file changed after the draft was written', textFingerprint('what was there before'), [changedOnDiskQuestion]],
  ])('after a restored draft, %s', async (_, diskHash, asked) => {
    const { host, control } = fakeHost({ '/docs/a.md': 'on disk' });
    const app = mount({ doc: 'restored work', diskText: '', filePath: '/docs/a.md', draftRestored: true }, host, [true], {
      restoredDraft: { path: '/docs/a.md', diskHash },
    });
    expect(await act(() => app.now().flow.handleSave())).toBe(true);
    expect(app.asked).toEqual(asked);
    expect(control.disk.get('/docs/a.md')).toBe('restored work');
  });


  it('a restored draft is measured against its file once that is read, still unsaved', async () => {
    const { host } = fakeHost({ '/docs/a.md': 'on disk' });
    const app = mount({ doc: 'restored work', diskText: '', filePath: '/docs/a.md', draftRestored: true }, host, [], {
      restoredDraft: { path: '/docs/a.md', diskHash: textFingerprint('on disk') },
    });
    await vi.waitFor(() => expect(app.now().diskText).toBe('on disk'));
    expect(app.now().flow.dirty).toBe(true);
  });


  it.each([
    ['an empty file', { '/docs/a.md': '' }],
    ['a missing file', {}],
  ])('saves a restored draft over %s without asking', async (_, files) => {
    const { host, control } = fakeHost(files);
    const app = mount({ doc: 'restored draft', diskText: '', filePath: '/docs/a.md' }, host);
    await act(async () => void (await app.now().flow.handleSave()));
    expect(app.asked).toEqual([]);
    expect(control.disk.get('/docs/a.md')).toBe('restored draft');
    expect(app.now().flow.dirty).toBe(false);
  });

  it('a failed write keeps the version, raises the alert and stays dirty', async () => {
    const { host, control } = fakeHost({ '/docs/a.md': 'old' });
    control.failWrite = '写不进去';
    const app = mount({ doc: 'new text', diskText: 'old', filePath: '/docs/a.md' }, host);
    let saved: boolean | undefined;
    await act(async () => {
      saved = await app.now().flow.handleSave();
    });
    expect(saved).toBe(false);
    expect(app.status).toContain('保存失败：写不进去');
    expect(app.alerts).toEqual(['保存失败：写不进去。稿子还在编辑区里没丢，处理完再按一次 Ctrl+S。']);
    expect(loadLocalVersions('/docs/a.md').map((v) => v.content)).toEqual(['new text']);
    expect(app.now().versions.map((v) => v.content)).toEqual(['new text']);
    expect(app.now().flow.dirty).toBe(true);
    expect(control.disk.get('/docs/a.md')).toBe('old');
  });

  it('a file written whose folder could not be synced is reported saved, with the warning', async () => {
    const warning = '文件夹没能同步到磁盘（Input/output error (os error 5)），突然断电的话这次保存可能会丢';
    const { host, control } = fakeHost({ '/docs/a.md': 'old' });
    (host.writeFile as ReturnType<typeof vi.fn>).mockImplementationOnce(async (p: string, c: string) => {
      control.disk.set(p, c);
      return warning;
    });
    const app = mount({ doc: 'new', diskText: 'old', filePath: '/docs/a.md' }, host);
    expect(await act(() => app.now().flow.handleSave())).toBe(true);
    expect(app.status).toEqual(['已保存 /docs/a.md']);
    expect(app.alerts).toEqual(['已保存 /docs/a.md，但文件夹没能同步到磁盘（读写磁盘时出错（系统错误 5）），突然断电的话这次保存可能会丢']);
    expect(app.now().flow.dirty).toBe(false);
    // A save as hears the same, under the chosen path.
    (host.saveFileAs as ReturnType<typeof vi.fn>).mockImplementationOnce(async (_n: string, c: string, onWarning?: (w: string) => void) => {
      control.disk.set('/docs/other.md', c);
      onWarning?.(warning);
      return '/docs/other.md';
    });
    act(() => app.now().commitDoc('newer'));
    expect(await act(() => app.now().flow.saveDocumentAs())).toBe(true);
    expect(app.status.at(-1)).toBe('已另存为 /docs/other.md');
    expect(app.alerts.at(-1)).toBe('已保存 /docs/other.md，但文件夹没能同步到磁盘（读写磁盘时出错（系统错误 5）），突然断电的话这次保存可能会丢');
  });

  it('typing while the write is awaited leaves the document dirty', async () => {
    const fake = fakeHost({ '/docs/a.md': 'v1' });
    fake.hold();
    const app = mount({ doc: 'v2', diskText: 'v1', filePath: '/docs/a.md' }, fake.host);
    let pending!: Promise<boolean>;
    act(() => {
      pending = app.now().flow.handleSave();
    });
    await vi.waitFor(() => expect(fake.host.writeFile).toHaveBeenCalled());
    act(() => app.now().commitDoc('v2 and more'));
    await act(async () => {
      fake.release();
      await pending;
    });
    expect(fake.control.disk.get('/docs/a.md')).toBe('v2');
    expect(app.now().diskText).toBe('v2');
    expect(app.now().flow.dirty).toBe(true);
  });

  it('writes the text the writer sees, also before the root component has it', async () => {
    const { host, control } = fakeHost({ '/docs/a.md': 'old' });
    let live = 'old and one key more';
    const app = mount({ doc: 'old and one key', diskText: 'old', filePath: '/docs/a.md' }, host, [], { latestText: () => live });
    expect(await act(() => app.now().flow.handleSave())).toBe(true);
    expect(control.disk.get('/docs/a.md')).toBe('old and one key more');
    expect(app.now().diskText).toBe('old and one key more');
    expect(loadLocalVersions('/docs/a.md')[0].content).toBe('old and one key more');
    live = 'as saved elsewhere';
    control.saveAsAnswer = '/docs/c.md';
    expect(await act(() => app.now().flow.saveDocumentAs())).toBe(true);
    expect(control.disk.get('/docs/c.md')).toBe('as saved elsewhere');
  });


  it('save keeps the undo history; save as resets it', async () => {
    const { host } = fakeHost({ '/docs/a.md': 'a' });
    const app = mount({ doc: 'a', diskText: 'a', filePath: '/docs/a.md' }, host);
    act(() => app.now().commitDoc('a+'));
    await act(async () => void (await app.now().flow.handleSave()));
    expect(app.now().history.undo()).toBe('a');
    act(() => app.now().commitDoc('a+'));
    await act(async () => void (await app.now().flow.saveDocumentAs()));
    expect(app.now().filePath).toBe('/docs/chosen.md');
    expect(app.now().history.undo()).toBeNull();
    // The version goes to the chosen path, under the name in force before.
    expect(loadLocalVersions('/docs/chosen.md').map((v) => [v.name, v.content])).toEqual([['a.md', 'a+']]);
    expect(app.now().versions.map((v) => v.content)).toEqual(['a+']);
  });

  it.each([
    ['a document without a path', null],
    ['a bare file name (browser pick, sample)', '示例.md'],
    ['a relative path', 'notes/a.md'],
  ])('%s is saved through save as, never into the working folder', async (_, path) => {
    const { host } = fakeHost({});
    const app = mount({ doc: 'text', diskText: '', filePath: path }, host);
    await act(async () => void (await app.now().flow.handleSave()));
    expect(host.writeFile).not.toHaveBeenCalled();
    expect(host.saveFileAs).toHaveBeenCalledWith(path === null ? '未命名.md' : path.split('/').pop(), 'text', expect.any(Function));
    expect(app.now().filePath).toBe('/docs/chosen.md');
  });

  it.each([
    ['a file saved under another name', '/docs/a.md', 'a text'],
    ['untitled text saved for the first time', null, ''],
  ])('%s: the former draft is gone and the next start offers nothing stale', async (_, from, disk) => {
    const { host, control } = fakeHost(from ? { [from]: disk } : {});
    control.saveAsAnswer = '/docs/b.md';
    const app = mount({ doc: 'b text', diskText: disk, filePath: from }, host);
    // The autosave mirrored the unsaved text under the document's key.
    writeDraft(from, 'b text', disk);
    localStorage.setItem('markdown-recent-files', JSON.stringify([{ path: '/docs/b.md', name: 'b.md', createdAt: 2, lastModifiedAt: 2 }]));
    expect(await act(() => app.now().flow.saveDocumentAs())).toBe(true);
    expect(readDraft(from)).toBeNull();
    expect(waitingDrafts(draftKey('/docs/b.md'))).toEqual([]);
    if (from) expect(control.disk.get(from)).toBe(disk);
    resetDraftSession();
    expect(computeStartupChoice().draft).toBeNull();
  });


  it('save as cancelled or failed changes nothing and records nothing', async () => {
    const { host, control } = fakeHost({});
    control.saveAsAnswer = null;
    const app = mount({ doc: 'text', diskText: '', filePath: null }, host);
    expect(await act(() => app.now().flow.saveDocumentAs())).toBe(false);
    expect(app.alerts).toEqual([]);
    (host.saveFileAs as ReturnType<typeof vi.fn>).mockRejectedValueOnce('磁盘满了');
    expect(await act(() => app.now().flow.saveDocumentAs())).toBe(false);
    expect(app.alerts).toEqual(['另存为失败：磁盘满了。稿子还在编辑区里没丢，换个位置再试。']);
    expect(app.now().filePath).toBeNull();
    expect(loadLocalVersions(null)).toEqual([]);
  });

  it('recognises absolute paths of both systems', () => {
    expect(['/home/a.md', 'C:\\d\\a.md', 'c:/d/a.md', '\\\\srv\\share\\a.md'].every(isAbsolutePath)).toBe(true);
    expect(['a.md', 'docs/a.md', '.\\a.md', 'C:a.md', ''].some(isAbsolutePath)).toBe(false);
  });
});

describe('open and new', () => {
  it('with unsaved text the dialog comes first; declining keeps everything', async () => {
    const { host, control } = fakeHost();
    control.openAnswer = { path: '/docs/b.md', content: 'B' };
    const app = mount({ doc: 'typed', diskText: '', filePath: null }, host, [false]);
    await act(() => app.now().flow.handleOpen());
    expect(host.openFile).toHaveBeenCalled();
    expect(app.asked).toEqual([replaceUnsavedQuestion('打开新文件')]);
    expect(app.now().doc).toBe('typed');
    expect(app.now().recent).toEqual([]);
  });

  it('loading a file resets the history, counts as saved, touches recent files and switches to writing', async () => {
    const { host, control } = fakeHost();
    control.openAnswer = { path: '/docs/b.md', content: 'B' };
    const app = mount({ doc: 'x', diskText: 'x', filePath: null, draftRestored: true }, host);
    await act(() => app.now().flow.handleOpen());
    const s = app.now();
    expect([s.doc, s.diskText, s.filePath, s.draftRestored, s.mode]).toEqual(['B', 'B', '/docs/b.md', false, 'writing']);
    expect(s.recent.map((r) => r.path)).toEqual(['/docs/b.md']);
    expect(s.history.undo()).toBeNull();
    expect(app.status).toContain('已打开 /docs/b.md');
  });

  it('choosing the open file in the recent list does nothing at all', async () => {
    const { host } = fakeHost({ '/docs/a.md': 'changed on disk' });
    const app = mount({ doc: 'typed', diskText: 'a', filePath: '/docs/a.md' }, host);
    await act(() => app.now().flow.openRecentFile('/docs/a.md'));
    expect(host.readPath).not.toHaveBeenCalled();
    expect(app.asked).toEqual([]);
    expect(app.status).toEqual([]);
  });

  it('an unreadable recent file says so and keeps the document', async () => {
    const { host } = fakeHost();
    const app = mount({ doc: 'a', diskText: 'a', filePath: '/docs/a.md' }, host);
    await act(() => app.now().flow.openRecentFile('/gone.md'));
    expect(app.status).toEqual(['读不到这个文件了：/gone.md']);
    expect(app.alerts).toEqual(['读不到这个文件了：/gone.md（文件不存在，或者不是 UTF-8 文本）']);
    expect(app.now().filePath).toBe('/docs/a.md');
  });

  it('a file handed over by the host asks over a restored draft, even for the open path', async () => {
    const { host } = fakeHost({ '/docs/a.md': 'disk' });
    const app = mount({ doc: 'draft', diskText: '', filePath: '/docs/a.md', draftRestored: true }, host, [true]);
    await act(() => app.now().flow.handleOpenFileRequest('/docs/a.md'));
    await vi.waitFor(() => expect(app.now().doc).toBe('disk'));
    expect(app.asked).toEqual([replaceUnsavedQuestion('双击打开新文件')]);
  });

  it('the sample asks like every other replacement', async () => {
    const { host } = fakeHost();
    const app = mount({ doc: 'typed', diskText: '', filePath: '/docs/a.md' }, host, [false, true]);
    expect(await act(() => app.now().flow.loadSampleDocument('示例.md', 'SAMPLE'))).toBe(false);
    expect(app.now().doc).toBe('typed');
    expect(await act(() => app.now().flow.loadSampleDocument('示例.md', 'SAMPLE'))).toBe(true);
    expect(app.asked).toEqual([replaceUnsavedQuestion('载入示例文稿'), replaceUnsavedQuestion('载入示例文稿')]);
    expect([app.now().doc, app.now().filePath, app.now().flow.dirty]).toEqual(['SAMPLE', '示例.md', false]);
  });

  it('new asks only when dirty and keeps the shell mode', async () => {
    const { host } = fakeHost();
    const app = mount({ doc: 'saved', diskText: 'saved', filePath: '/docs/a.md' }, host);
    expect(await act(() => app.now().flow.handleNew())).toBe(true);
    expect(app.asked).toEqual([]);
    expect([app.now().doc, app.now().filePath, app.now().mode]).toEqual(['', null, 'assistant']);
  });
});

describe('drafts met on the way', () => {
  it('opening a file whose unsaved draft waits shows the draft with the banner, measured against the file', async () => {
    const { host, control } = fakeHost({ '/docs/b.md': 'on disk' });
    control.openAnswer = { path: '/docs/b.md', content: 'on disk' };
    putDraft(draftKey('/docs/b.md'), { path: '/docs/b.md', content: 'on disk, and unsaved words' });
    const app = mount({ doc: 'w', diskText: 'w', filePath: null }, host, [true]);
    await act(() => app.now().flow.handleOpen());
    const s = app.now();
    expect([s.doc, s.diskText, s.filePath, s.draftRestored, s.flow.dirty]).toEqual([
      'on disk, and unsaved words',
      'on disk',
      '/docs/b.md',
      true,
      true,
    ]);
    // "丢掉这份" goes back to the file's text, after asking.
    app.asked.length = 0;
    await act(() => app.now().flow.discardRestoredDraft());
    expect(app.asked).toEqual([revertDraftQuestion]);
    expect(app.now().doc).toBe('on disk');
    expect(app.now().flow.dirty).toBe(false);
    expect(readDraft('/docs/b.md')).toBeNull();
  });

  it.each([
    ['holds the same text as the file', 'on disk', true],
    ['is not dirty', 'other', false],
  ])('a draft that %s is not offered on open', async (_, content, dirty) => {
    const { host } = fakeHost({ '/docs/b.md': 'on disk' });
    putDraft(draftKey('/docs/b.md'), { path: '/docs/b.md', content, dirty });
    const app = mount({ doc: 'w', diskText: 'w', filePath: null }, host);
    await act(() => app.now().flow.handleOpenFileRequest('/docs/b.md'));
    await vi.waitFor(() => expect(app.now().filePath).toBe('/docs/b.md'));
    expect([app.now().doc, app.now().draftRestored]).toEqual(['on disk', false]);
  });

  it('a file handed over by the host that cannot be read says why on the alert bar', async () => {
    const { host } = fakeHost();
    const app = mount({ doc: 'w', diskText: 'w', filePath: null }, host);
    await act(() => app.now().flow.handleOpenFileRequest('/gone/missing.md'));
    await vi.waitFor(() => expect(app.alerts).toEqual(['打不开这个文件：/gone/missing.md（文件不存在，或者不是 UTF-8 文本）']));
    expect(app.status).toEqual(['打不开这个文件：/gone/missing.md']);
    expect(app.now().doc).toBe('w');
  });

  it('a failed open dialog raises the alert as well as the status line', async () => {
    const { host } = fakeHost();
    (host.openFile as ReturnType<typeof vi.fn>).mockRejectedValueOnce(new Error('读取 /x.md 失败：Permission denied (os error 13)'));
    const app = mount({ doc: 'w', diskText: 'w', filePath: null }, host);
    await act(() => app.now().flow.handleOpen());
    expect(app.alerts).toEqual(['打开失败：读取 /x.md 失败：没有权限（系统错误 13）']);
  });

  it('save as proposes the document\'s own path, so the dialog opens in its folder', async () => {
    const { host } = fakeHost({ '/docs/deep/a.md': 'a' });
    const app = mount({ doc: 'a+', diskText: 'a', filePath: '/docs/deep/a.md' }, host);
    await act(async () => void (await app.now().flow.saveDocumentAs()));
    expect(host.saveFileAs).toHaveBeenCalledWith('/docs/deep/a.md', 'a+', expect.any(Function));
  });

  it('a waiting draft opens in place of the document; the one it replaced waits in its turn', async () => {
    const { host } = fakeHost({ '/docs/a.md': 'A on disk' });
    putDraft(draftKey('/docs/a.md'), { path: '/docs/a.md', content: 'A unsaved' });
    putDraft('velmora-draft-unsaved', { content: 'untitled unsaved' });
    // The file's draft is on screen, restored at start.
    const app = mount({ doc: 'A unsaved', diskText: '', filePath: '/docs/a.md', draftRestored: true }, host, [true, true]);
    const [untitled] = waitingDrafts(draftKey('/docs/a.md'));
    expect(untitled.draft.content).toBe('untitled unsaved');
    expect(await act(() => app.now().flow.openWaitingDraft(untitled))).toBe(true);
    expect(app.asked).toEqual([replaceUnsavedQuestion('打开这份草稿')]);
    expect([app.now().doc, app.now().filePath, app.now().draftRestored, app.now().flow.dirty]).toEqual(['untitled unsaved', null, true, true]);
    expect(draftKey(null)).toBe('velmora-draft-unsaved');
    const [fileDraft] = waitingDrafts(draftKey(null));
    expect(fileDraft.draft.content).toBe('A unsaved');
    // Back to the file's draft: measured against the file's text, which is read again.
    expect(await act(() => app.now().flow.openWaitingDraft(fileDraft))).toBe(true);
    expect([app.now().doc, app.now().diskText, app.now().filePath]).toEqual(['A unsaved', 'A on disk', '/docs/a.md']);
  });

  it('a new document after a file leaves waiting untitled work alone', async () => {
    const { host } = fakeHost();
    putDraft('velmora-draft-unsaved', { content: 'untitled work' });
    const app = mount({ doc: 'file', diskText: 'file', filePath: '/docs/a.md' }, host);
    await act(() => app.now().flow.handleNew());
    expect(draftKey(null)).not.toBe('velmora-draft-unsaved');
  });
});

describe('roll back to a local version', () => {
  const version = { at: new Date(2024, 2, 3, 9, 5).getTime(), name: 'a.md', content: 'old' };

  it('asks when dirty, then shows the version as one undo step, still unsaved against the file', async () => {
    const { host, control } = fakeHost({ '/docs/a.md': 'saved' });
    const app = mount({ doc: 'typed', diskText: 'saved', filePath: '/docs/a.md' }, host, [true]);
    act(() => app.now().flow.restoreLocalVersion(version));
    await vi.waitFor(() => expect(app.now().doc).toBe('old'));
    expect(app.asked).toEqual(['当前文稿没保存，回滚到 2024-03-03 09:05 会覆盖它。继续吗？']);
    expect(app.status).toContain('已回滚到 2024-03-03 09:05');
    // The file still holds the last save: the document stays dirty, so closing asks.
    expect([app.now().diskText, app.now().flow.dirty]).toEqual(['saved', true]);
    // Undo brings back the newer text the version replaced, and redo the version.
    expect(app.now().history.undo()).toBe('typed');
    expect(app.now().history.redo()).toBe('old');
    // A later save meets no changed-on-disk question and writes the restored text.
    await act(() => app.now().flow.handleSave());
    expect(app.asked).toHaveLength(1);
    expect(control.disk.get('/docs/a.md')).toBe('old');
    expect(app.now().flow.dirty).toBe(false);
  });

  it.each([
    ['a saved document is replaced without a question', { doc: 'saved', diskText: 'saved' }, [], 'old', 0],
    ['Cancel leaves the unsaved text', { doc: 'typed', diskText: 'saved' }, [false], 'typed', 1],
  ])('%s', async (_name, start, answers, doc, questions) => {
    const { host } = fakeHost();
    const app = mount({ ...start, filePath: '/docs/a.md' }, host, answers);
    act(() => app.now().flow.restoreLocalVersion(version));
    await vi.waitFor(() => expect(app.asked).toHaveLength(questions));
    await act(async () => {});
    expect(app.now().doc).toBe(doc);
  });
});

describe('a text made outside the file replaces it', () => {
  it.each([
    ['with unsaved edits: their draft stays the file\'s', 'typed', 'typed'],
    ['saved: no draft is left behind', 'saved', undefined],
  ])('%s; the text is untitled and its save asks where, the file untouched', async (_name, typed, fileDraft) => {
    const { host, control } = fakeHost({ '/docs/a.md': 'saved' });
    const app = mount({ doc: typed, diskText: 'saved', filePath: '/docs/a.md' }, host);
    act(() => app.now().flow.replaceAsUntitled('## 商品'));
    // One undo step brings the text before back.
    expect([app.now().history.undo(), app.now().history.redo()]).toEqual([typed, '## 商品']);
    expect([app.now().doc, app.now().filePath, app.now().diskText, app.now().flow.dirty]).toEqual(['## 商品', null, '', true]);
    expect(readDraft('/docs/a.md')?.content).toBe(fileDraft);
    // The untitled text is what drafts are kept for now.
    expect(draftKey(null)).not.toBe(draftKey('/docs/a.md'));
    await act(() => app.now().flow.handleSave());
    expect(host.saveFileAs).toHaveBeenCalledTimes(1);
    expect(control.disk.get('/docs/a.md')).toBe('saved');
    expect(control.disk.get('/docs/chosen.md')).toBe('## 商品');
  });
});

describe('dirty reporting', () => {
  it('title, unsaved flag and leave guard follow dirty', () => {
    const host = { setWindowTitle: vi.fn(), setUnsaved: vi.fn() };
    const { rerender } = renderHook((p: { dirty: boolean }) => useDirtyReporting('a.md', p.dirty, host), {
      initialProps: { dirty: false },
    });
    expect(document.title).toBe('a.md — Vel Velmora v2.1.1');
    expect(host.setUnsaved).toHaveBeenLastCalledWith(false);
    rerender({ dirty: true });
    expect(host.setWindowTitle).toHaveBeenLastCalledWith('● a.md — Vel Velmora v2.1.1');
    expect(host.setUnsaved).toHaveBeenLastCalledWith(true);
    const leave = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(leave);
    expect(leave.defaultPrevented).toBe(true);
    rerender({ dirty: false });
    const again = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(again);
    expect(again.defaultPrevented).toBe(false);
  });
});

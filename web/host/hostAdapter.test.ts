// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Adapter = typeof import('./hostAdapter');
type Answer = unknown;
type Args = Record<string, unknown>;

// A stand-in for the page bridge the host injects: answers by command name
// (a function answer may throw to reject) and delivers events to listeners.
async function bodyBytes(body: unknown): Promise<Uint8Array> {
  if (body instanceof Blob) {
    // jsdom's Blob has no arrayBuffer().
    const reader = new FileReader();
    const read = new Promise<ArrayBuffer>((resolve) => (reader.onload = () => resolve(reader.result as ArrayBuffer)));
    reader.readAsArrayBuffer(body);
    return new Uint8Array(await read);
  }
  return new Uint8Array(body as ArrayBuffer);
}

function installFakeBridge(answers: Record<string, Answer>) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const callbacks = new Map<number, (payload: unknown) => void>();
  const listeners: Array<{ event: string; handler: number; id: number }> = [];
  let nextId = 1;
  let nextEvent = 100;
  let holdListen: Promise<void> | null = null;
  const bridge = {
    async invoke(cmd: string, args: Record<string, unknown>, options?: { body?: unknown }) {
      // A raw body is recorded beside the arguments as its bytes.
      if (options?.body !== undefined) args = { ...args, $body: Array.from(await bodyBytes(options.body)) };
      calls.push([cmd, args]);
      if (cmd === 'plugin:event|listen') {
        if (holdListen) await holdListen;
        const id = nextEvent++;
        listeners.push({ event: args.event as string, handler: args.handler as number, id });
        return id;
      }
      if (cmd === 'plugin:event|unlisten') {
        const i = listeners.findIndex((l) => l.id === args.eventId);
        if (i >= 0) listeners.splice(i, 1);
        return null;
      }
      if (!(cmd in answers)) throw `Command ${cmd} not found`;
      const a = answers[cmd];
      return typeof a === 'function' ? (a as (x: Record<string, unknown>) => unknown)(args) : a;
    },
    transformCallback(cb: (payload: unknown) => void) {
      const id = nextId++;
      callbacks.set(id, cb);
      return id;
    },
    unregisterCallback: (id: number) => callbacks.delete(id),
    convertFileSrc: (path: string) => 'asset://localhost/' + encodeURIComponent(path),
    metadata: { currentWindow: { label: 'main' }, currentWebview: { windowLabel: 'main', label: 'main' } },
  };
  Object.defineProperty(window, '__VELMORA_IPC__', { value: bridge, configurable: true });
  return {
    calls,
    commands: () => calls.map((c) => c[0]),
    argsOf: (cmd: string) => calls.filter((c) => c[0] === cmd).map((c) => c[1]),
    listenerCount: (event: string) => listeners.filter((l) => l.event === event).length,
    fire(event: string, payload: unknown) {
      for (const l of listeners.filter((x) => x.event === event)) callbacks.get(l.handler)?.({ event, id: l.id, payload });
    },
    holdListens() {
      let release!: () => void;
      holdListen = new Promise<void>((r) => (release = r));
      return () => {
        holdListen = null;
        release();
      };
    },
  };
}

async function loadAdapter(): Promise<Adapter> {
  vi.resetModules();
  return import('./hostAdapter');
}

function blobText(blob: Blob): Promise<string> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.readAsText(blob);
  });
}

const settle = () => new Promise((r) => setTimeout(r, 0));

/** The host's slot: the path at the first take, empty after. */
function takenOnce(path: string | null) {
  let slot = path;
  return () => {
    const taken = slot;
    slot = null;
    return taken;
  };
}
// The first load of the framework's event and window modules is a module
// import, which a machine busy with builds can take well over a second for.
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 15_000 });

afterEach(() => {
  delete (window as { __VELMORA_IPC__?: unknown }).__VELMORA_IPC__;
  vi.restoreAllMocks();
});

describe('pure helpers', () => {
  let a: Adapter;
  beforeEach(async () => {
    a = await loadAdapter();
  });

  it('bytesToBase64 walks the bytes in pieces and equals a one-shot encoding', () => {
    expect(a.bytesToBase64(new Uint8Array())).toBe('');
    const bytes = new Uint8Array(100_000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7919 + (i >> 8)) & 0xff;
    expect(a.bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    expect(a.bytesToBase64([104, 105])).toBe('aGk=');
  });

  it.each([
    ['photo.JPG', 'image/jpeg'],
    ['a.jpeg', 'image/jpeg'],
    ['x/y.png', 'image/png'],
    ['i.Svg', 'image/svg+xml'],
    ['f.ico', 'image/x-icon'],
    ['g.avif', 'image/avif'],
    ['archive.tar.gz', 'application/octet-stream'],
    ['noextension', 'application/octet-stream'],
    ['trailing.', 'application/octet-stream'],
    ['odd.pn g', 'application/octet-stream'],
  ])('mimeTypeForName(%j) = %s', (name, type) => {
    expect(a.mimeTypeForName(name)).toBe(type);
  });

  it.each([
    ['/home/u/a b.png', '/home/u/a b.png'],
    ['file:///home/u/a%20b.png', '/home/u/a b.png'],
    ['file://localhost/home/u/%E5%9B%BE.png', '/home/u/图.png'],
    ['file:///C:/pics/a.png', 'C:/pics/a.png'],
    ['C:\\pics\\a.png', 'C:\\pics\\a.png'],
    ['file:///home/u/100%.png', '/home/u/100%.png'],
  ])('localPathOf(%j)', (input, path) => {
    expect(a.localPathOf(input)).toBe(path);
  });
});

describe('desktop', () => {
  it('is detected from the bridge alone, and resolves assets for paths and file addresses', async () => {
    installFakeBridge({});
    const a = await loadAdapter();
    expect(a.isDesktopShell).toBe(true);
    expect(a.hostAdapter.isDesktop).toBe(true);
    expect(a.hostAdapter.resolveAsset('/home/u/a b.png')).toBe('asset://localhost/%2Fhome%2Fu%2Fa%20b.png');
    expect(a.hostAdapter.resolveAsset('file:///home/u/a%20b.png')).toBe('asset://localhost/%2Fhome%2Fu%2Fa%20b.png');
  });

  // A module or block whose picture lives on the web or inline shows it as it is.
  it.each([
    ['https://img.example.com/a b.png', 'https://img.example.com/a b.png'],
    ['HTTP://img.example.com/a.png', 'HTTP://img.example.com/a.png'],
    ['data:image/png;base64,iVBORw0KGgo=', 'data:image/png;base64,iVBORw0KGgo='],
    ['https.png', 'asset://localhost/https.png'],
    ['data/a.png', 'asset://localhost/data%2Fa.png'],
    ['/srv/http:/a.png', 'asset://localhost/%2Fsrv%2Fhttp%3A%2Fa.png'],
  ])('resolveAsset(%j) = %s', async (source, address) => {
    installFakeBridge({});
    const a = await loadAdapter();
    expect(a.hostAdapter.resolveAsset(source)).toBe(address);
  });

  it('openFile: dialog, then read; nothing chosen or a list gives null; a non-UTF-8 file rejects', async () => {
    let picked: unknown = '/docs/a.md';
    let content: unknown = '# hi';
    const bridge = installFakeBridge({
      'plugin:dialog|open': () => picked,
      read_text_file_cmd: () => content,
    });
    const a = await loadAdapter();
    expect(await a.hostAdapter.openFile()).toEqual({ path: '/docs/a.md', content: '# hi' });
    expect(bridge.argsOf('plugin:dialog|open')[0]).toEqual({
      options: { multiple: false, filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }] },
    });
    expect(bridge.argsOf('read_text_file_cmd')[0]).toEqual({ path: '/docs/a.md' });
    for (picked of [null, ['/a.md', '/b.md'], '']) expect(await a.hostAdapter.openFile()).toBeNull();
    picked = '/docs/latin1.md';
    content = null;
    await expect(a.hostAdapter.openFile()).rejects.toThrow('不是可读的 UTF-8 文本文件：/docs/latin1.md');
  });

  it('read failures: passed on by readTextFile, turned into null by readPath and readTextFileOrNull', async () => {
    installFakeBridge({
      read_text_file_cmd: () => {
        throw '读取文件失败：/x：权限不够';
      },
    });
    const a = await loadAdapter();
    await expect(a.readTextFile('/x')).rejects.toBe('读取文件失败：/x：权限不够');
    expect(await a.hostAdapter.readPath('/x')).toBeNull();
    expect(await a.readTextFileOrNull('/x')).toBeNull();
  });

  it.each([
    ['saveFileAs', 'write_text_file_cmd', [{ name: 'Markdown', extensions: ['md', 'markdown'] }], 'text', { content: 'text' }],
    ['saveHtmlAs', 'write_text_file_cmd', [{ name: 'HTML 网页', extensions: ['html'] }], '<p>', { content: '<p>' }],
    ['saveTextAs', 'write_text_file_cmd', [{ name: '文本文件', extensions: ['txt'] }], 'plain', { content: 'plain' }],
    ['savePngAs', 'write_binary_file_cmd', [{ name: 'PNG 图片', extensions: ['png'] }], new Uint8Array([1, 2, 3]), { $body: [1, 2, 3] }],
    [
      'saveImageAs',
      'write_binary_file_cmd',
      [{ name: '图片', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg', 'avif', 'ico'] }],
      new Blob([new Uint8Array([255])]),
      { $body: [255] },
    ],
  ] as const)('%s: save dialog with its filter, then %s; cancel gives null', async (member, cmd, filters, data, written) => {
    let chosen: unknown = '/out/file';
    const bridge = installFakeBridge({ 'plugin:dialog|save': () => chosen, [cmd]: null });
    const a = await loadAdapter();
    const save = a.hostAdapter[member] as (p: string, d: unknown) => Promise<string | null>;
    expect(await save('/in/default', data)).toBe('/out/file');
    expect(bridge.argsOf('plugin:dialog|save')[0]).toEqual({ options: { defaultPath: '/in/default', filters } });
    expect(bridge.argsOf(cmd)).toEqual([{ path: '/out/file', ...written }]);
    for (chosen of [null, '']) expect(await save('/in/default', data)).toBeNull();
    expect(bridge.argsOf(cmd)).toHaveLength(1);
  });

  it('a failed write passes the host text on', async () => {
    installFakeBridge({
      'plugin:dialog|save': '/ro/a.md',
      write_text_file_cmd: () => {
        throw '保存失败：/ro/a.md：只读文件系统';
      },
    });
    const a = await loadAdapter();
    await expect(a.hostAdapter.saveFileAs('a.md', 'x')).rejects.toBe('保存失败：/ro/a.md：只读文件系统');
    await expect(a.hostAdapter.writeFile('/ro/a.md', 'x')).rejects.toBe('保存失败：/ro/a.md：只读文件系统');
  });

  it('a write the host answers with a warning is a write: the save resolves and the warning is handed on', async () => {
    const warning = '文件夹没能同步到磁盘（Input/output error (os error 5)），突然断电的话这次保存可能会丢';
    installFakeBridge({ 'plugin:dialog|save': '/d/a.md', write_text_file_cmd: warning });
    const a = await loadAdapter();
    expect(await a.hostAdapter.writeFile('/d/a.md', 'x')).toBe(warning);
    const heard: string[] = [];
    expect(await a.hostAdapter.saveFileAs('a.md', 'x', (w) => heard.push(w))).toBe('/d/a.md');
    expect(heard).toEqual([warning]);
  });

  /** A host whose path service names the folder and joins with "/", and whose binary writes succeed. */
  const pathBridge = (folder: string) =>
    installFakeBridge({
      'plugin:path|resolve_directory': folder,
      'plugin:path|join': (args: Args) => (args.paths as string[]).join('/'),
      write_binary_file_cmd: null,
    });

  it('saveImageToTemp: temporary folder (12), join, binary write; answers the full path', async () => {
    const bridge = pathBridge('/tmp');
    const a = await loadAdapter();
    expect(await a.hostAdapter.saveImageToTemp(new Uint8Array([71, 73, 70]), 'velmora-qr-1.gif')).toBe('/tmp/velmora-qr-1.gif');
    expect(bridge.argsOf('plugin:path|resolve_directory')[0]).toMatchObject({ directory: 12 });
    expect(bridge.argsOf('plugin:path|join')[0]).toEqual({ paths: ['/tmp', 'velmora-qr-1.gif'] });
    expect(bridge.argsOf('write_binary_file_cmd')[0]).toEqual({ path: '/tmp/velmora-qr-1.gif', $body: [71, 73, 70] });
  });

  it('saveLastingImage: the folder given, else the data folder (14); join, binary write; answers the full path', async () => {
    const bridge = pathBridge('/data/com.korvelle');
    const a = await loadAdapter();
    expect(await a.hostAdapter.saveLastingImage(new Uint8Array([71]), 'q.gif', '/docs')).toBe('/docs/q.gif');
    expect(bridge.argsOf('plugin:path|resolve_directory')).toEqual([]);
    expect(await a.hostAdapter.saveLastingImage(new Uint8Array([71]), 'q.gif', null)).toBe('/data/com.korvelle/q.gif');
    expect(bridge.argsOf('plugin:path|resolve_directory')[0]).toMatchObject({ directory: 14 });
    expect(bridge.argsOf('write_binary_file_cmd').map((w) => w.path)).toEqual(['/docs/q.gif', '/data/com.korvelle/q.gif']);
  });

  it('revealInFolder: blank paths call nothing; failures read as false', async () => {
    let fail = false;
    const bridge = installFakeBridge({
      'plugin:opener|reveal_item_in_dir': () => {
        if (fail) throw 'failed to reveal';
        return null;
      },
    });
    const a = await loadAdapter();
    expect(await a.hostAdapter.revealInFolder('   ')).toBe(false);
    expect(bridge.calls).toEqual([]);
    expect(await a.hostAdapter.revealInFolder(' /d/a.md')).toBe(true);
    expect(bridge.argsOf('plugin:opener|reveal_item_in_dir')).toEqual([{ paths: [' /d/a.md'] }]);
    fail = true;
    expect(await a.hostAdapter.revealInFolder('/d/a.md')).toBe(false);
  });

  it('confirmDialog: a warning box titled with the product; only "Ok" is yes; a failing box is no', async () => {
    let answer: unknown = 'Ok';
    const bridge = installFakeBridge({
      'plugin:dialog|message': () => {
        if (answer instanceof Error) throw answer;
        return answer;
      },
    });
    const a = await loadAdapter();
    expect(await a.confirmDialog('覆盖吗？')).toBe(true);
    expect(bridge.argsOf('plugin:dialog|message')[0]).toEqual({
      message: '覆盖吗？',
      title: 'Vel Velmora',
      kind: 'warning',
      buttons: 'OkCancel',
    });
    answer = 'Cancel';
    expect(await a.confirmDialog('x')).toBe(false);
    answer = new Error('no display');
    expect(await a.confirmDialog('x')).toBe(false);
  });

  it('clipboard: copy failures pass on, read failures give an empty text', async () => {
    const bridge = installFakeBridge({
      'plugin:clipboard-manager|write_text': () => {
        throw 'Command plugin:clipboard-manager|write_text not allowed by ACL';
      },
      'plugin:clipboard-manager|read_text': () => {
        throw 'the clipboard holds no text';
      },
    });
    const a = await loadAdapter();
    await expect(a.hostAdapter.copyText('x')).rejects.toMatch('not allowed by ACL');
    expect(bridge.argsOf('plugin:clipboard-manager|write_text')).toEqual([{ text: 'x' }]);
    expect(await a.hostAdapter.readClipboardText()).toBe('');
  });

  it('homeDir: the folder, or an empty text when unknown or failing', async () => {
    let home: unknown = '/home/u';
    installFakeBridge({
      home_dir_cmd: () => {
        if (home === 'fail') throw 'x';
        return home;
      },
    });
    const a = await loadAdapter();
    expect(await a.homeDir()).toBe('/home/u');
    home = null;
    expect(await a.homeDir()).toBe('');
    home = 'fail';
    expect(await a.homeDir()).toBe('');
  });

  it('fire-and-forget calls send their arguments and swallow failures', async () => {
    const boom = () => {
      throw 'down';
    };
    const bridge = installFakeBridge({
      set_unsaved_cmd: boom,
      confirm_close_cmd: boom,
      'plugin:window|set_title': boom,
    });
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    try {
      const a = await loadAdapter();
      a.setUnsaved(true);
      a.confirmClose();
      a.setWindowTitle('● a.md — Vel Velmora v2.1.1');
      await eventually(() => expect(bridge.commands()).toContain('plugin:window|set_title'));
      await settle();
      expect(bridge.argsOf('set_unsaved_cmd')).toEqual([{ unsaved: true }]);
      expect(bridge.argsOf('confirm_close_cmd')).toEqual([{}]);
      expect(bridge.argsOf('plugin:window|set_title')).toEqual([{ label: 'main', value: '● a.md — Vel Velmora v2.1.1' }]);
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off('unhandledRejection', unhandled);
    }
  });

  it('pickDirectory and pickImage answer the chosen path or null', async () => {
    let chosen: unknown = '/pics';
    const bridge = installFakeBridge({ 'plugin:dialog|open': () => chosen });
    const a = await loadAdapter();
    expect(await a.hostAdapter.pickDirectory()).toBe('/pics');
    expect(bridge.argsOf('plugin:dialog|open')[0]).toEqual({ options: { directory: true, multiple: false } });
    chosen = '/pics/a.png';
    expect(await a.hostAdapter.pickImage()).toBe('/pics/a.png');
    expect((bridge.argsOf('plugin:dialog|open')[1].options as { filters: unknown }).filters).toEqual(a.imageFileFilter);
    chosen = null;
    expect(await a.hostAdapter.pickImage()).toBeNull();
  });

  it('secrets: the stored text, null when absent or failing; write and delete failures reject with the host text', async () => {
    const store = new Map<string, string>([['chat-key', 'sk-1']]);
    let broken = false;
    installFakeBridge({
      read_secret_cmd: ({ name }: Args) => {
        if (broken) throw '读取凭据失败';
        return store.get(name as string) ?? null;
      },
      write_secret_cmd: ({ name, value }: Args) => {
        if (broken) throw '保存凭据失败';
        store.set(name as string, value as string);
        return null;
      },
      delete_secret_cmd: () => {
        throw '删除凭据失败';
      },
    });
    const a = await loadAdapter();
    expect(await a.readSecret('chat-key')).toBe('sk-1');
    expect(await a.readSecret('never-written')).toBeNull();
    await a.writeSecret('link-key', 'k2');
    expect(store.get('link-key')).toBe('k2');
    await expect(a.deleteSecret('link-key')).rejects.toBe('删除凭据失败');
    broken = true;
    expect(await a.readSecret('chat-key')).toBeNull();
    await expect(a.writeSecret('x', 'secret-value')).rejects.toBe('保存凭据失败');
  });
});

describe('desktop subscriptions', () => {
  it('onOpenFileRequest: the pending path once, then each non-empty text event', async () => {
    const bridge = installFakeBridge({ take_pending_open: takenOnce('/start.md') });
    const a = await loadAdapter();
    const seen: string[] = [];
    const off = a.onOpenFileRequest((p) => void seen.push(p));
    await eventually(() => expect(bridge.listenerCount('velmora://open-file')).toBe(1));
    for (const payload of ['', null, 42, { path: '/x.md' }, '/second.md']) bridge.fire('velmora://open-file', payload);
    expect(seen).toEqual(['/start.md', '/second.md']);
    off();
    await eventually(() => expect(bridge.listenerCount('velmora://open-file')).toBe(0));
    bridge.fire('velmora://open-file', '/late.md');
    expect(seen).toEqual(['/start.md', '/second.md']);
  });

  it('onOpenFileRequest: a launch handed over before the page listened is taken from the slot once it listens', async () => {
    const slot: Array<string | null> = [null, '/late.md'];
    const bridge = installFakeBridge({ take_pending_open: () => slot.shift() ?? null });
    const a = await loadAdapter();
    const seen: string[] = [];
    a.onOpenFileRequest((p) => void seen.push(p));
    await eventually(() => expect(seen).toEqual(['/late.md']));
    expect(bridge.argsOf('take_pending_open')).toHaveLength(2);
    expect(bridge.commands().indexOf('plugin:event|listen')).toBeLessThan(bridge.commands().lastIndexOf('take_pending_open'));
  });

  it.each([
    { what: 'after its handler has shown it', outcome: 'shown' as const },
    { what: 'after its handler failed', outcome: 'failed' as const },
  ])('startFileOpened: a start file is opened $what, not before', async ({ outcome }) => {
    const bridge = installFakeBridge({ take_pending_open: takenOnce('/start.md'), read_text_file_cmd: 'text' });
    const a = await loadAdapter();
    let finish!: () => void;
    let fail!: (e: Error) => void;
    const open = new Promise<void>((resolve, reject) => {
      finish = resolve;
      fail = reject;
    });
    const off = a.onOpenFileRequest(() => open);
    let opened = false;
    void a.startFileOpened().then(() => (opened = true));
    await settle();
    await settle();
    expect(opened).toBe(false);
    if (outcome === 'shown') finish();
    else fail(new Error('unreadable'));
    await eventually(() => expect(opened).toBe(true));
    await eventually(() => expect(bridge.listenerCount('velmora://open-file')).toBe(1));
    off();
  });

  it("the start file's text is read once it is taken, and its open takes that read; once handed over, the path reads anew", async () => {
    let disk = 'on disk at start';
    const bridge = installFakeBridge({ take_pending_open: takenOnce('/start.md'), read_text_file_cmd: () => disk });
    const a = await loadAdapter();
    await a.takeStartFile();
    // Begun before anything asked for it.
    expect(bridge.argsOf('read_text_file_cmd')).toEqual([{ path: '/start.md' }]);
    disk = 'changed later';
    let opened: string | null = null;
    const off = a.onOpenFileRequest(async (path) => void (opened = await a.hostAdapter.readFile(path)));
    await a.startFileOpened();
    expect(opened).toBe('on disk at start');
    expect(bridge.argsOf('read_text_file_cmd')).toHaveLength(1);
    await expect(a.hostAdapter.readFile('/start.md')).resolves.toBe('changed later');
    expect(bridge.argsOf('read_text_file_cmd')).toHaveLength(2);
    await eventually(() => expect(bridge.listenerCount('velmora://open-file')).toBe(1));
    off();
  });

  it('startFileOpened: at once without a start file', async () => {
    installFakeBridge({ take_pending_open: null });
    const a = await loadAdapter();
    await expect(a.startFileOpened()).resolves.toBeUndefined();
  });

  it.each([[''], [null]])('onOpenFileRequest with a pending answer of %j calls nothing', async (pending) => {
    installFakeBridge({ take_pending_open: pending });
    const a = await loadAdapter();
    const handler = vi.fn();
    a.onOpenFileRequest(handler);
    await settle();
    await settle();
    expect(handler).not.toHaveBeenCalled();
  });

  it('unsubscribing before the subscription completes leaves none behind, and drops the pending path', async () => {
    const bridge = installFakeBridge({ take_pending_open: '/start.md' });
    const release = bridge.holdListens();
    const a = await loadAdapter();
    const openHandler = vi.fn();
    const closeHandler = vi.fn();
    const offOpen = a.onOpenFileRequest(openHandler);
    const offClose = a.onCloseRequested(closeHandler);
    offOpen();
    offClose();
    release();
    await eventually(() => expect(bridge.argsOf('plugin:event|unlisten')).toHaveLength(2));
    expect(bridge.listenerCount('velmora://open-file')).toBe(0);
    expect(bridge.listenerCount('velmora://close-requested')).toBe(0);
    bridge.fire('velmora://close-requested', null);
    expect(openHandler).not.toHaveBeenCalled();
    expect(closeHandler).not.toHaveBeenCalled();
  });

  it('onCloseRequested calls the handler with no arguments until unsubscribed; a failed subscription is ignored', async () => {
    const bridge = installFakeBridge({ set_unsaved_cmd: null });
    const a = await loadAdapter();
    a.setUnsaved(true);
    const handler = vi.fn();
    const off = a.onCloseRequested(handler);
    // The handler's and the one that answers for held writes.
    await eventually(() => expect(bridge.listenerCount('velmora://close-requested')).toBe(2));
    bridge.fire('velmora://close-requested', null);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0]).toEqual([]);
    off();
    bridge.fire('velmora://close-requested', null);
    expect(handler).toHaveBeenCalledTimes(1);
  });
});

describe('storage writes held back and the close flow', () => {
  afterEach(() => localStorage.clear());

  it('a held write sets the unsaved flag; a close asked for then writes it and closes, and only an unsaved document asks the page', async () => {
    const bridge = installFakeBridge({ set_unsaved_cmd: null, confirm_close_cmd: null });
    const a = await loadAdapter();
    const { deferWrite } = await import('./deferredWrites');
    const prompt = vi.fn();
    a.onCloseRequested(prompt);
    a.setUnsaved(false);
    deferWrite('velmora-workspace', () => localStorage.setItem('velmora-workspace', 'held'));
    expect(bridge.argsOf('set_unsaved_cmd')).toEqual([{ unsaved: false }, { unsaved: true }]);
    // The page's own listener and the one that answers for held writes.
    await eventually(() => expect(bridge.listenerCount('velmora://close-requested')).toBe(2));
    bridge.fire('velmora://close-requested', null);
    expect(localStorage.getItem('velmora-workspace')).toBe('held');
    expect(prompt).not.toHaveBeenCalled();
    expect(bridge.argsOf('confirm_close_cmd')).toHaveLength(1);
    expect(bridge.argsOf('set_unsaved_cmd').at(-1)).toEqual({ unsaved: false });

    a.setUnsaved(true);
    deferWrite('velmora-workspace', () => localStorage.setItem('velmora-workspace', 'held again'));
    bridge.fire('velmora://close-requested', null);
    expect(prompt).toHaveBeenCalledTimes(1);
    expect(bridge.argsOf('confirm_close_cmd')).toHaveLength(1);
    expect(localStorage.getItem('velmora-workspace')).toBe('held');
    // Whatever the prompt's answer, the window closes only through confirmClose, which writes first.
    a.confirmClose();
    expect(localStorage.getItem('velmora-workspace')).toBe('held again');
    expect(bridge.argsOf('confirm_close_cmd')).toHaveLength(2);
  });
});

describe("the host's close check", () => {
  it('the page answers from its check: clean closes, unsaved (or a failing check) brings the prompt and sets the flag', async () => {
    const bridge = installFakeBridge({ set_unsaved_cmd: null, confirm_close_cmd: null });
    const a = await loadAdapter();
    const prompt = vi.fn();
    a.onCloseRequested(prompt);
    let answer: () => boolean = () => false;
    const check = vi.fn(() => answer());
    a.onCloseCheck(check);
    await eventually(() => expect(bridge.listenerCount('velmora://close-check')).toBe(1));

    bridge.fire('velmora://close-check', null);
    expect(prompt).not.toHaveBeenCalled();
    expect(bridge.argsOf('confirm_close_cmd')).toHaveLength(1);
    // The draft is written before the window may close, and again after the task.
    const calls = check.mock.calls.length;
    expect(calls).toBeGreaterThanOrEqual(1);
    await settle();
    expect(check.mock.calls.length).toBe(calls + 1);

    for (const unsaved of [() => true, () => { throw new Error('broken'); }]) {
      prompt.mockClear();
      answer = unsaved;
      bridge.fire('velmora://close-check', null);
      expect(prompt).toHaveBeenCalledTimes(1);
      expect(bridge.argsOf('confirm_close_cmd')).toHaveLength(1);
      expect(bridge.argsOf('set_unsaved_cmd').at(-1)).toEqual({ unsaved: true });
    }
  });

  it('an edit marks a clean page unsaved in its own task, once', async () => {
    const bridge = installFakeBridge({ set_unsaved_cmd: null });
    const a = await loadAdapter();
    a.setUnsaved(false);
    a.noteUnsavedEdit();
    a.noteUnsavedEdit();
    expect(bridge.argsOf('set_unsaved_cmd')).toEqual([{ unsaved: false }, { unsaved: true }]);
  });
});

describe('plain browser', () => {
  let a: Adapter;
  let downloads: Array<{ name: string; type: string; text: Promise<string>; revoked: boolean }>;

  beforeEach(async () => {
    downloads = [];
    const blobs = new Map<string, Blob>();
    let n = 0;
    URL.createObjectURL = vi.fn((b: Blob) => {
      const url = `blob:test/${n++}`;
      blobs.set(url, b);
      return url;
    });
    URL.revokeObjectURL = vi.fn((url: string) => {
      const d = downloads.find((x) => (x as unknown as { url: string }).url === url);
      if (d) d.revoked = true;
    });
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      const blob = blobs.get(this.href)!;
      downloads.push({ name: this.download, type: blob.type, text: blobText(blob), revoked: false, url: this.href } as never);
    });
    a = await loadAdapter();
  });

  it('answers without a host: null, false and empty texts', async () => {
    expect(a.isDesktopShell).toBe(false);
    expect(a.hostAdapter.isDesktop).toBe(false);
    expect(await a.hostAdapter.readPath('/a.md')).toBeNull();
    expect(await a.hostAdapter.pickDirectory()).toBeNull();
    expect(await a.hostAdapter.saveImageToTemp(new Uint8Array([1]), 'q.gif')).toBeNull();
    expect(await a.hostAdapter.saveLastingImage(new Uint8Array([1]), 'q.gif', '/docs')).toBeNull();
    expect(await a.hostAdapter.revealInFolder('/a.md')).toBe(false);
    expect(await a.homeDir()).toBe('');
    expect(await a.readTextFileOrNull('/a.md')).toBeNull();
    expect(a.hostAdapter.resolveAsset('file:///a.png')).toBe('file:///a.png');
    expect(() => a.setUnsaved(true)).not.toThrow();
    expect(() => a.onOpenFileRequest(() => {})()).not.toThrow();
    expect(() => a.onCloseRequested(() => {})()).not.toThrow();
  });

  it('saves become downloads: last part of the name for documents, the name unchanged for images', async () => {
    expect(await a.hostAdapter.saveFileAs('/docs/a.md', '# 标题')).toBe('/docs/a.md');
    expect(await a.hostAdapter.saveHtmlAs('C:\\out\\p.html', '<p>')).toBe('C:\\out\\p.html');
    await a.hostAdapter.writeFile('/docs/b.md', 'b');
    expect(await a.hostAdapter.savePngAs('shots/a.png', new Uint8Array([1]))).toBe('shots/a.png');
    expect(await a.hostAdapter.saveImageAs('x.JPG', new Uint8Array([2]))).toBe('x.JPG');
    a.downloadBlob('dir/', 'x', 'text/plain');
    expect(downloads.map((d) => [d.name, d.type, d.revoked])).toEqual([
      ['a.md', 'text/markdown;charset=utf-8', true],
      ['p.html', 'text/html;charset=utf-8', true],
      ['b.md', 'text/markdown;charset=utf-8', true],
      ['shots/a.png', 'image/png', true],
      ['x.JPG', 'image/jpeg', true],
      ['dir/', 'text/plain', true],
    ]);
    expect(await downloads[0].text).toBe('# 标题');
    expect(document.querySelectorAll('a').length).toBe(0);
  });

  it('picks a Markdown file by name, with invalid bytes replaced; a dismissed chooser answers null', async () => {
    let chosen: File | null = new File([new Uint8Array([0x23, 0x20, 0xff, 0x41])], 'notes.md');
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      expect(this.accept).toBe('.md,.markdown,text/markdown');
      if (chosen) {
        Object.defineProperty(this, 'files', { value: [chosen] });
        this.dispatchEvent(new Event('change'));
      } else {
        this.dispatchEvent(new Event('cancel'));
      }
    });
    expect(await a.hostAdapter.openFile()).toEqual({ path: 'notes.md', content: '# \uFFFDA' });
    chosen = null;
    expect(await a.pickMarkdownFileInBrowser()).toBeNull();
  });

  it('pickImage reads the picked file as a data URL', async () => {
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      Object.defineProperty(this, 'files', { value: [new File([new Uint8Array([1, 2])], 'a.png', { type: 'image/png' })] });
      this.dispatchEvent(new Event('change'));
    });
    expect(await a.hostAdapter.pickImage()).toBe('data:image/png;base64,AQI=');
  });

  it('clipboard and confirm go to the browser', async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText, readText: vi.fn(async () => Promise.reject(new Error('denied'))) },
    });
    try {
      await a.hostAdapter.copyText('hello');
      expect(writeText).toHaveBeenCalledWith('hello');
      expect(await a.hostAdapter.readClipboardText()).toBe('');
    } finally {
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });
    }
    await expect(a.hostAdapter.copyText('x')).rejects.toThrow();
    vi.spyOn(window, 'confirm').mockReturnValueOnce(true).mockReturnValueOnce(false);
    expect(await a.confirmDialog('q')).toBe(true);
    expect(await a.confirmDialog('q')).toBe(false);
  });

  it('secrets live in memory only and are gone after a reload', async () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    expect(await a.readSecret('chat-key')).toBeNull();
    await a.writeSecret('chat-key', 'sk-secret');
    expect(await a.readSecret('chat-key')).toBe('sk-secret');
    await a.deleteSecret('chat-key');
    expect(await a.readSecret('chat-key')).toBeNull();
    await a.writeSecret('chat-key', 'sk-secret');
    const reloaded = await loadAdapter();
    expect(await reloaded.readSecret('chat-key')).toBeNull();
    expect(setItem).not.toHaveBeenCalled();
  });
});

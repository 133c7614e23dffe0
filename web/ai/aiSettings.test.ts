// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installPageBridge, removePageBridge } from './testing/pageBridge';

type Settings = typeof import('./aiSettings');
type Key = typeof import('./llmKey');

const configKey = 'velmora-ai-config';
const secretName = 'velmora-llm-api-key';

// The host's secret commands behind a stand-in page bridge. `refuse` decides
// per call whether the store says no; answers come back in call order.
function installDesktop(refuse: (cmd: string, n: number) => boolean = () => false) {
  const secrets = new Map<string, string>();
  const calls: string[] = [];
  installPageBridge((cmd, args) => {
    const n = calls.length;
    calls.push(cmd === 'write_secret_cmd' ? `write ${args.value}` : cmd === 'delete_secret_cmd' ? 'delete' : cmd === 'read_secret_cmd' ? 'read' : cmd);
    if (args.name !== secretName) throw `unexpected secret ${args.name}`;
    if (refuse(cmd, n)) throw '凭据库拒绝了写入';
    if (cmd === 'read_secret_cmd') return secrets.get(args.name) ?? null;
    if (cmd === 'write_secret_cmd') secrets.set(args.name, args.value);
    if (cmd === 'delete_secret_cmd') secrets.delete(args.name);
    return null;
  });
  return { secrets, calls };
}

async function load(): Promise<{ s: Settings; k: Key }> {
  vi.resetModules();
  const k = await import('./llmKey');
  const s = await import('./aiSettings');
  return { s, k };
}

const stored = () => JSON.parse(localStorage.getItem(configKey) ?? 'null');
const store = (value: unknown) => localStorage.setItem(configKey, typeof value === 'string' ? value : JSON.stringify(value));
const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};
/** Every value in local storage, to search for a key that must not be there. */
const everything = () => Object.keys(localStorage).map((k) => k + '=' + localStorage.getItem(k)).join('\n');

beforeEach(() => localStorage.clear());
afterEach(removePageBridge);

describe('reading', () => {
  const defaults = { baseUrl: 'http://127.0.0.1:18900/v1', apiKey: '', model: 'auto', temperature: 0.7, maxTokens: 2048 };
  it.each([
    ['nothing stored', undefined, defaults],
    ['text that is not JSON', '{oops', defaults],
    ['a JSON array', [1, 2], defaults],
    ['JSON null', 'null', defaults],
    ['llm not an object', { llm: 'x' }, defaults],
    ['blank texts stay blank', { llm: { baseUrl: '', model: '' } }, { ...defaults, baseUrl: '', model: '' }],
    ['wrong types fall back', { llm: { baseUrl: 5, model: null, temperature: '0.5', maxTokens: true } }, defaults],
    ['temperature above the range', { llm: { temperature: 3 } }, { ...defaults, temperature: 2 }],
    ['temperature below the range', { llm: { temperature: -1 } }, { ...defaults, temperature: 0 }],
    ['maximum 0', { llm: { maxTokens: 0 } }, { ...defaults, maxTokens: 1 }],
    ['maximum 100000', { llm: { maxTokens: 100000 } }, { ...defaults, maxTokens: 32768 }],
    ['not rounded on reading', { llm: { maxTokens: 512.6, temperature: 0.33 } }, { ...defaults, maxTokens: 512.6, temperature: 0.33 }],
    ['null (a number that was not finite)', { llm: { maxTokens: null, temperature: null } }, defaults],
    ['texts are not trimmed on reading', { llm: { baseUrl: ' http://h/ ', model: ' m ' } }, { ...defaults, baseUrl: ' http://h/ ', model: ' m ' }],
    ['a legacy key member is never read as the key', { llm: { apiKey: 'sk-old' } }, defaults],
  ])('chat settings: %s', async (_name, value, expected) => {
    if (value !== undefined) store(value);
    const { s } = await load();
    expect(s.readLlmConfig()).toEqual(expected);
  });

  it.each([
    ['nothing stored', undefined, { pipelineRoot: '', python: '' }],
    ['numbers', { pipelineRoot: 5, python: false }, { pipelineRoot: '', python: '' }],
    ['texts as stored, untrimmed', { pipelineRoot: ' /p ', python: 'py' }, { pipelineRoot: ' /p ', python: 'py' }],
  ])('pipeline settings: %s', async (_name, value, expected) => {
    if (value !== undefined) store(value);
    const { s } = await load();
    expect(s.readPipelineConfig()).toEqual(expected);
  });

  it.each([
    ['  http://h:1/v1//  ', 'http://h:1/v1'],
    ['   ', ''],
    ['/', ''],
    ['http://h/v1', 'http://h/v1'],
  ])('trimBaseUrl(%j)', async (input, expected) => {
    const { s } = await load();
    expect(s.trimBaseUrl(input)).toBe(expected);
  });
});

describe('saving', () => {
  const others = { pipelineRoot: '/pipe', python: '/usr/bin/python3', link: { serviceUrl: 'https://l.example' }, future: [1, { a: 2 }] };

  it('chat settings: normalised, and every other member kept as it was', async () => {
    store(others);
    const { s } = await load();
    s.saveLlmConfig({ baseUrl: '  http://127.0.0.1:9/v1// ', apiKey: '', model: ' m1 ', temperature: 5, maxTokens: 512.5 });
    expect(stored()).toEqual({ ...others, llm: { baseUrl: 'http://127.0.0.1:9/v1', model: 'm1', temperature: 5, maxTokens: 513 } });
    expect(Object.keys(stored().llm)).toEqual(['baseUrl', 'model', 'temperature', 'maxTokens']);
    // Clamped when read again, not when saved.
    expect(s.readLlmConfig()).toMatchObject({ temperature: 2, maxTokens: 513 });
  });

  it.each([
    [NaN, Infinity, 0.7, 2048],
    [-Infinity, NaN, 0.7, 2048],
    [0, 0.4, 0, 1],
  ])('temperature %s, maximum %s: read back as %s / %s', async (temperature, maxTokens, readT, readM) => {
    const { s } = await load();
    s.saveLlmConfig({ baseUrl: 'http://x', apiKey: '', model: 'm', temperature, maxTokens });
    expect(s.readLlmConfig()).toMatchObject({ temperature: readT, maxTokens: readM });
  });

  it('pipeline settings: trimmed, and llm, link and the rest kept', async () => {
    const llm = { baseUrl: 'http://x', model: 'm', temperature: 1, maxTokens: 10 };
    store({ llm, link: others.link, future: others.future });
    const { s } = await load();
    s.savePipelineConfig({ pipelineRoot: '  /new/root ', python: ' python3 ' });
    expect(stored()).toEqual({ llm, link: others.link, future: others.future, pipelineRoot: '/new/root', python: 'python3' });
  });

  it('over stored text that is not an object, a save writes a fresh object with only its members', async () => {
    store('"just text"');
    const { s } = await load();
    s.savePipelineConfig({ pipelineRoot: 'r', python: '' });
    expect(stored()).toEqual({ pipelineRoot: 'r', python: '' });
  });

  it('a refused storage write goes to the failure listener and the save returns', async () => {
    const { s } = await load();
    const { setStorageFailureListener } = await import('../host/storage');
    const failures: unknown[] = [];
    setStorageFailureListener((f) => failures.push(f));
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    try {
      expect(() => s.savePipelineConfig({ pipelineRoot: 'r', python: '' })).not.toThrow();
    } finally {
      setItem.mockRestore();
      setStorageFailureListener(null);
    }
    expect(failures).toEqual([{ key: configKey, reason: 'write-failed', detail: 'quota' }]);
  });
});

describe('the key and the credential store', () => {
  const base = { baseUrl: 'http://127.0.0.1:18900/v1', model: 'm', temperature: 0.7, maxTokens: 2048 };

  // Each row: the keys given to successive saves, which calls the store
  // refuses (by call number, the start-up read being call 0), and the calls
  // that go out after the start-up read.
  it.each([
    ['unchanged key: no call', ['', ''], [], []],
    ['a changed key: one write', ['sk-1'], [], ['write sk-1']],
    ['the same key again: nothing more', ['sk-1', ' sk-1 '], [], ['write sk-1']],
    ['emptied: one delete', ['sk-1', ''], [], ['write sk-1', 'delete']],
    ['a refused write is repeated by the next save, even unchanged', ['sk-1', 'sk-1', 'sk-1'], [1], ['write sk-1', 'write sk-1']],
    ['a refused delete is repeated too', ['sk-1', '', ''], [2], ['write sk-1', 'delete', 'delete']],
    ['every keystroke in order; the last wins', ['s', 'sk', 'sk-'], [], ['write s', 'write sk', 'write sk-']],
  ])('%s', async (_name, keys, refused, expected) => {
    const desk = installDesktop((_cmd, n) => refused.includes(n));
    const { s, k } = await load();
    await k.loadLlmKey();
    for (const key of keys) {
      s.saveLlmConfig({ ...base, apiKey: key });
      await settle();
    }
    expect(desk.calls.slice(1)).toEqual(expected);
    const last = keys[keys.length - 1].trim();
    expect(s.readLlmConfig().apiKey).toBe(last);
    expect(desk.secrets.get(secretName) ?? '').toBe(last);
    expect(everything()).not.toContain('sk');
  });

  it('a refusal leaves the key working for this run and sets the pending flag until a write succeeds', async () => {
    let refuse = true;
    installDesktop((cmd) => cmd === 'write_secret_cmd' && refuse);
    const { s, k } = await load();
    await k.loadLlmKey();
    s.saveLlmConfig({ ...base, apiKey: 'sk-run' });
    await k.llmKeySettled();
    expect(k.llmKeyPending()).toBe(true);
    expect(s.readLlmConfig().apiKey).toBe('sk-run');
    expect(everything()).not.toContain('sk-run');
    refuse = false;
    s.saveLlmConfig({ ...base, apiKey: 'sk-run' });
    await k.llmKeySettled();
    expect(k.llmKeyPending()).toBe(false);
  });

  it('answers that settle out of order: the newest call decides', async () => {
    const gates: Array<() => void> = [];
    installPageBridge((cmd) =>
      cmd === 'read_secret_cmd'
        ? null
        : new Promise((resolve, reject) => gates.push(gates.length === 0 ? () => reject('no') : () => resolve(null))),
    );
    const { s, k } = await load();
    await k.loadLlmKey();
    s.saveLlmConfig({ ...base, apiKey: 'a' });
    s.saveLlmConfig({ ...base, apiKey: 'ab' });
    gates[1]();
    await settle();
    gates[0]();
    await settle();
    expect(k.llmKeyPending()).toBe(false);
  });

  it('clearing with nothing stored writes the defaults into llm and deletes the secret', async () => {
    const desk = installDesktop();
    desk.secrets.set(secretName, 'sk-stored');
    const { s, k } = await load();
    await k.loadLlmKey();
    expect(s.readLlmConfig().apiKey).toBe('sk-stored');
    s.clearLlmKey();
    await settle();
    expect(desk.calls).toEqual(['read', 'delete']);
    expect(stored()).toEqual({ llm: { baseUrl: 'http://127.0.0.1:18900/v1', model: 'auto', temperature: 0.7, maxTokens: 2048 } });
    expect(s.readLlmConfig().apiKey).toBe('');
  });
});

describe('loading the key at start', () => {
  const llm = { baseUrl: 'http://h/v1', model: 'm', temperature: 1, maxTokens: 100 };

  it('no legacy key: the secret is read once, however often the load is asked for', async () => {
    const desk = installDesktop();
    desk.secrets.set(secretName, ' sk-kept ');
    store({ llm: { ...llm, apiKey: '   ' } });
    const { s, k } = await load();
    await Promise.all([k.loadLlmKey(), k.loadLlmKey()]);
    await k.loadLlmKey();
    expect(desk.calls).toEqual(['read']);
    expect(s.readLlmConfig().apiKey).toBe('sk-kept');
    // The empty legacy member is gone, the rest of llm kept.
    expect(stored()).toEqual({ llm });
  });

  it('a read the store answers late: those who follow the key are told; a key given meanwhile stays', async () => {
    for (const typedMeanwhile of [false, true]) {
      let answer!: (value: string | null) => void;
      const answered = new Promise<string | null>((r) => (answer = r));
      installPageBridge(async (cmd) => (cmd === 'read_secret_cmd' ? answered : null));
      const { s, k } = await load();
      const told = vi.fn();
      k.onLlmKeyChange(told);
      const loading = k.loadLlmKey();
      expect(k.llmKeyArriving()).toBe(loading);
      await settle();
      expect(s.readLlmConfig().apiKey).toBe('');
      if (typedMeanwhile) s.saveLlmConfig({ ...llm, apiKey: 'sk-typed' });
      answer(' sk-stored ');
      await loading;
      expect(k.llmKeyArriving()).toBeNull();
      expect(s.readLlmConfig().apiKey).toBe(typedMeanwhile ? 'sk-typed' : 'sk-stored');
      expect(told).toHaveBeenCalledTimes(1);
    }
  });

  it('a failed read gives an empty key, and a later empty save deletes nothing', async () => {
    const desk = installDesktop((cmd) => cmd === 'read_secret_cmd');
    const { s, k } = await load();
    await k.loadLlmKey();
    expect(s.readLlmConfig().apiKey).toBe('');
    expect(k.llmKeyPending()).toBe(false);
    s.saveLlmConfig({ ...llm, apiKey: '' });
    await settle();
    expect(desk.calls).toEqual(['read']);
  });

  it('a legacy key is moved: written, dropped from llm, in use at once', async () => {
    const desk = installDesktop();
    store({ pipelineRoot: '/p', llm: { ...llm, apiKey: ' sk-legacy ' }, link: { adminKey: '' } });
    const { s, k } = await load();
    await k.loadLlmKey();
    expect(desk.calls).toEqual(['write sk-legacy']);
    expect(desk.secrets.get(secretName)).toBe('sk-legacy');
    expect(stored()).toEqual({ pipelineRoot: '/p', llm, link: { adminKey: '' } });
    expect(s.readLlmConfig().apiKey).toBe('sk-legacy');
    expect(everything()).not.toContain('sk-legacy');
  });

  it('a refused move keeps the legacy member, the key works, and the next save moves it', async () => {
    const desk = installDesktop((_cmd, n) => n === 0);
    store({ llm: { ...llm, apiKey: 'sk-legacy' } });
    const { s, k } = await load();
    await k.loadLlmKey();
    expect(s.readLlmConfig().apiKey).toBe('sk-legacy');
    expect(stored().llm.apiKey).toBe('sk-legacy');
    // A save of other settings: the key is written again, the member carried
    // until that write succeeds, then dropped.
    s.saveLlmConfig({ ...s.readLlmConfig(), model: 'm2' });
    expect(stored().llm).toEqual({ ...llm, model: 'm2', apiKey: 'sk-legacy' });
    await settle();
    expect(desk.calls).toEqual(['write sk-legacy', 'write sk-legacy']);
    expect(stored().llm).toEqual({ ...llm, model: 'm2' });
    expect(desk.secrets.get(secretName)).toBe('sk-legacy');
  });

  it('refused twice: the legacy key is still stored, so the next start moves it', async () => {
    installDesktop(() => true);
    store({ llm: { ...llm, apiKey: 'sk-legacy' } });
    let { s, k } = await load();
    await k.loadLlmKey();
    s.saveLlmConfig({ ...s.readLlmConfig(), baseUrl: 'http://other/v1' });
    await settle();
    s.saveLlmConfig({ ...s.readLlmConfig(), temperature: 0.2 });
    await settle();
    expect(stored().llm).toEqual({ ...llm, baseUrl: 'http://other/v1', temperature: 0.2, apiKey: 'sk-legacy' });
    // The next start, with a store that accepts.
    const desk = installDesktop();
    ({ s, k } = await load());
    await k.loadLlmKey();
    expect(desk.secrets.get(secretName)).toBe('sk-legacy');
    expect(stored().llm).toEqual({ ...llm, baseUrl: 'http://other/v1', temperature: 0.2 });
    expect(s.readLlmConfig().apiKey).toBe('sk-legacy');
  });

  it('a refused move, then the user empties the key: the legacy copy goes with it', async () => {
    installDesktop((cmd) => cmd === 'write_secret_cmd');
    store({ llm: { ...llm, apiKey: 'sk-legacy' } });
    const { s, k } = await load();
    await k.loadLlmKey();
    s.clearLlmKey();
    await settle();
    expect(everything()).not.toContain('sk-legacy');
  });

  it('off the desktop: the legacy key moves into memory only, and no save writes a key', async () => {
    store({ llm: { ...llm, apiKey: 'sk-browser' } });
    const { s, k } = await load();
    await k.loadLlmKey();
    expect(s.readLlmConfig().apiKey).toBe('sk-browser');
    expect(stored()).toEqual({ llm });
    s.saveLlmConfig({ ...s.readLlmConfig(), apiKey: 'sk-typed' });
    expect(s.readLlmConfig().apiKey).toBe('sk-typed');
    expect(everything()).not.toContain('sk-');
    // A reload starts empty.
    const again = await load();
    await again.k.loadLlmKey();
    expect(again.s.readLlmConfig().apiKey).toBe('');
  });
});

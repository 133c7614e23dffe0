// Detection against settings files in a temporary home folder, read through
// a reader that behaves like the shell's (text, or null for a missing or
// unreadable file, never a failure).
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { detectLocalModelService, joinHomePath, localServiceSettingsPaths } from './localModelService';

let home: string;
let reads: string[];

async function readText(path: string): Promise<string | null> {
  reads.push(path);
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return null;
  }
}

function put(relative: string, text: string) {
  const path = join(home, relative);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

const first = '.tarnovel/settings.json';
const second = 'AppData/Roaming/tarnovel/settings.json';

beforeEach(() => {
  home = mkdtempSync(join(tmpdir(), 'velmora-home-'));
  reads = [];
});
afterEach(() => rmSync(home, { recursive: true, force: true }));

describe('joinHomePath', () => {
  it.each([
    ['/home/me', '.tarnovel/settings.json', '/home/me/.tarnovel/settings.json'],
    ['/home/me///', '.tarnovel/settings.json', '/home/me/.tarnovel/settings.json'],
    ['/', '.tarnovel/settings.json', '/.tarnovel/settings.json'],
    ['C:\\Users\\me\\', '.tarnovel/settings.json', 'C:\\Users\\me\\.tarnovel\\settings.json'],
    ['C:\\Users\\me', 'AppData/Roaming/tarnovel/settings.json', 'C:\\Users\\me\\AppData\\Roaming\\tarnovel\\settings.json'],
  ])('%j + %j', (h, relative, expected) => {
    expect(joinHomePath(h, relative)).toBe(expected);
  });
});

describe('detectLocalModelService', () => {
  it('the candidate files, in order', () => {
    expect(localServiceSettingsPaths).toEqual([first, second]);
  });

  it('a valid first file gives its port and key; the second is not read', async () => {
    put(first, JSON.stringify({ forwardKey: '  fk-1  ', standalonePort: 19001, other: true }));
    put(second, JSON.stringify({ forwardKey: 'fk-2' }));
    expect(await detectLocalModelService(readText, home)).toEqual({ baseUrl: 'http://127.0.0.1:19001/v1', apiKey: 'fk-1', source: '本机免费模型服务' });
    expect(reads).toEqual([join(home, first)]);
  });

  it.each([
    ['no file', null],
    ['an empty file', ''],
    ['not JSON', '{forwardKey:'],
    ['JSON null', 'null'],
    ['a JSON list', '[{"forwardKey":"x"}]'],
    ['a JSON text', '"fk"'],
    ['no forwardKey', '{"standalonePort":1}'],
    ['a blank forwardKey', '{"forwardKey":"   "}'],
    ['a forwardKey that is not text', '{"forwardKey":12345}'],
  ])('first file passed over (%s): the second is used', async (_name, text) => {
    if (text !== null) put(first, text);
    put(second, JSON.stringify({ forwardKey: 'fk-2', standalonePort: 18901 }));
    expect(await detectLocalModelService(readText, home)).toMatchObject({ baseUrl: 'http://127.0.0.1:18901/v1', apiKey: 'fk-2' });
    expect(reads).toEqual([join(home, first), join(home, second)]);
  });

  it.each([
    ['missing', {}],
    ['text', { standalonePort: '19000' }],
    ['null', { standalonePort: null }],
  ])('a port that is %s gives 18900', async (_name, extra) => {
    put(first, JSON.stringify({ forwardKey: 'fk', ...extra }));
    expect((await detectLocalModelService(readText, home))?.baseUrl).toBe('http://127.0.0.1:18900/v1');
  });

  it('nothing usable in either file: null', async () => {
    put(first, '{"forwardKey":""}');
    expect(await detectLocalModelService(readText, home)).toBeNull();
  });

  it('a reader that fails after all passes the turn to the next file', async () => {
    put(second, JSON.stringify({ forwardKey: 'fk-2' }));
    const flaky = async (path: string) => {
      if (path.endsWith(join('.tarnovel', 'settings.json')) && !path.includes('AppData')) throw new Error('EACCES');
      return readText(path);
    };
    expect((await detectLocalModelService(flaky, home))?.apiKey).toBe('fk-2');
  });
});

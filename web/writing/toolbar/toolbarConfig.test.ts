// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { loadToolbarConfig, saveToolbarConfig, toggledToolbarConfig, toolbarEntries, visibleToolbarItems, type ToolbarEntry } from './toolbarConfig';
import { toolbarDefaults, toolbarGroupLabels, toolbarItems } from './toolbarItems';

const key = 'markdown-toolbar-config';

beforeEach(() => localStorage.clear());

describe('the item table', () => {
  it('holds 32 distinct ids, 22 shown by default', () => {
    expect(new Set(toolbarItems.map((it) => it.id)).size).toBe(32);
    expect(Object.values(toolbarDefaults).filter(Boolean)).toHaveLength(22);
  });
});

describe('loadToolbarConfig', () => {
  const rows: Array<[string, string | null, Record<string, unknown>]> = [
    ['nothing stored: the defaults, emoji on', null, { ...toolbarDefaults }],
    ['not JSON: the defaults', '{broken', { ...toolbarDefaults }],
    ['an array is no configuration', '["bold"]', { ...toolbarDefaults }],
    ['emoji off without __v: an older store, emoji on', '{"emoji":false,"bold":false}', { ...toolbarDefaults, bold: false }],
    ['emoji off with __v 3: stays off', '{"emoji":false,"__v":3}', { ...toolbarDefaults, emoji: false, __v: 3 }],
    ['aiImage is dropped', '{"aiImage":true,"__v":3}', { ...toolbarDefaults, __v: 3 }],
    ['unknown members are carried along', '{"later":"x","__v":3,"about":true}', { ...toolbarDefaults, later: 'x', __v: 3, about: true }],
  ];
  it.each(rows)('%s', (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(key, stored);
    expect(loadToolbarConfig()).toEqual(expected);
  });

  it('a loaded aiImage is not saved again; the save writes the version and every other member', () => {
    localStorage.setItem(key, '{"aiImage":true,"later":1}');
    saveToolbarConfig(toggledToolbarConfig(loadToolbarConfig(), 'selectAll'));
    const stored = JSON.parse(localStorage.getItem(key)!);
    expect(stored).toEqual({ ...toolbarDefaults, later: 1, selectAll: true, __v: 3 });
    expect(stored).not.toHaveProperty('aiImage');
  });

  it('toggling a member the configuration lacks turns it on', () => {
    expect(toggledToolbarConfig({}, 'bold')).toEqual({ bold: true });
    expect(toggledToolbarConfig({ bold: true }, 'bold')).toEqual({ bold: false });
  });
});

describe('separators', () => {
  const shape = (entries: ToolbarEntry[]) => entries.map((e) => (e.kind === 'separator' ? `|${e.label ?? ''}` : e.item.glyph)).join(' ');
  const only = (...ids: string[]) => Object.fromEntries(ids.map((id) => [id, true]));
  const label = (group: keyof typeof toolbarGroupLabels) => toolbarGroupLabels[group];
  const rows: Array<[string, Record<string, unknown>, string]> = [
    ['the defaults', { ...toolbarDefaults }, '|文件 新 开 存 入 |编辑 ↺ ↻ 找 |格式 H1 H2 B I Aa |插入 • ❝ 链 图 ``` ☺ 码 |视图 览 ◐ 栏'],
    ['nothing shown', {}, ''],
    ['one group alone, its neighbours off', only('quote', 'link'), '|插入 ❝ 链'],
    ['the first item shown is of the last group', only('about'), '|视图 ⓘ'],
    ['groups apart keep one separator each', only('newFile', 'about', 'redo'), '|文件 新 |编辑 ↻ |视图 ⓘ'],
  ];
  it.each(rows)('%s', (_name, config, expected) => {
    expect(shape(toolbarEntries(visibleToolbarItems(config), (it) => label(it.group)))).toBe(expected);
  });
});

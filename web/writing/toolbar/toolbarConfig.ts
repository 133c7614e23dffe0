// Which toolbar items are shown: one boolean member per item id and the
// format version `__v`, stored whole. Members this version does not know are
// carried along and written back as they came.
import { storageGetJson, storageKeys, storageSetJson } from '../../host/storage';
import { toolbarDefaults, toolbarItems, type ToolbarItem } from './toolbarItems';

export type ToolbarConfig = Record<string, unknown>;

export const toolbarConfigVersion = 3;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The stored choice over the defaults; the emoji item is switched on for a store from before the versioned format. */
export function loadToolbarConfig(): ToolbarConfig {
  const raw = storageGetJson<unknown>(storageKeys.markdownToolbarConfig, null);
  const stored = isPlainObject(raw) ? raw : {};
  const config: ToolbarConfig = { ...toolbarDefaults, ...stored };
  if (!Object.prototype.hasOwnProperty.call(stored, '__v')) config.emoji = true;
  delete config.aiImage;
  return config;
}

export function saveToolbarConfig(config: ToolbarConfig): boolean {
  return storageSetJson(storageKeys.markdownToolbarConfig, { ...config, __v: toolbarConfigVersion });
}

/** The item negated; a missing member counts as off, so it turns on. */
export function toggledToolbarConfig(config: ToolbarConfig, id: string): ToolbarConfig {
  return { ...config, [id]: config[id] !== true };
}

export function visibleToolbarItems(config: ToolbarConfig): ToolbarItem[] {
  return toolbarItems.filter((it) => config[it.id] === true);
}

export type ToolbarEntry = { kind: 'separator'; label: string | null; key: string } | { kind: 'item'; item: ToolbarItem };

/**
 * The visible items with a separator before each change of group; the first
 * item counts as a change, so the row begins with one.
 */
export function toolbarEntries(items: readonly ToolbarItem[], groupLabel: (item: ToolbarItem) => string | null): ToolbarEntry[] {
  const entries: ToolbarEntry[] = [];
  let group: string | null = null;
  for (const it of items) {
    if (it.group !== group) {
      entries.push({ kind: 'separator', label: groupLabel(it), key: `sep-${it.id}` });
      group = it.group;
    }
    entries.push({ kind: 'item', item: it });
  }
  return entries;
}

// @vitest-environment jsdom
// The whole canvas at its design ceiling must leave room in the page's 5 MiB
// of local storage for the rest of the application (drafts above all), counted
// as WebKit counts it. The stored values are those the persistence itself
// writes; the two older stores are as an older version left them.
import { act, renderHook } from '@testing-library/react';
import { beforeEach, expect, it } from 'vitest';
import { webkitStorageBytes } from '../../host/compactJson';
import { storageKeys } from '../../host/storage';
import {
  ceilingModules,
  fullBoardSet,
  fullKeyframes,
  fullSnapshots,
  fullTemplates,
  fullVersionStore,
  fullViews,
  fullWorkspace,
} from './fullCanvas';
import { useCanvasPersistence } from './index';

const MiB = 1024 * 1024;

/** Written by the persistence, in the form it writes them. */
const writtenKeys = [
  storageKeys.velmoraWorkspace,
  storageKeys.velmoraCanvasVersions,
  storageKeys.velmoraCanvasTemplates,
  storageKeys.velmoraCanvasBoards,
];
/** Read only: left as the older version (or whatever wrote them) stored them. */
const readOnlyKeys = [storageKeys.velmoraWorkspaceKeyframes, storageKeys.velmoraWorkspaceSnapshots, storageKeys.velmoraCanvasViews];

function sizesOf(keys: readonly string[]) {
  const sizes = keys.map((key) => {
    const text = localStorage.getItem(key);
    expect(text, key).not.toBeNull();
    return { key, bytes: webkitStorageBytes(key) + webkitStorageBytes(text as string) };
  });
  const total = sizes.reduce((sum, size) => sum + size.bytes, 0);
  const report = `${(total / MiB).toFixed(2)} MiB: ` + sizes.map(({ key, bytes }) => `${key} ${(bytes / MiB).toFixed(2)}`).join(', ');
  return { total, report };
}

beforeEach(() => {
  localStorage.clear();
  const n = ceilingModules;
  localStorage.setItem(storageKeys.velmoraWorkspace, JSON.stringify(fullWorkspace(n)));
  localStorage.setItem(storageKeys.velmoraCanvasVersions, JSON.stringify(fullVersionStore(n)));
  localStorage.setItem(storageKeys.velmoraCanvasTemplates, JSON.stringify(fullTemplates(n)));
  localStorage.setItem(storageKeys.velmoraCanvasBoards, JSON.stringify(fullBoardSet(n)));
  localStorage.setItem(storageKeys.velmoraWorkspaceKeyframes, JSON.stringify(fullKeyframes()));
  localStorage.setItem(storageKeys.velmoraWorkspaceSnapshots, JSON.stringify(fullSnapshots(n)));
  localStorage.setItem(storageKeys.velmoraCanvasViews, JSON.stringify(fullViews()));
  const { result } = renderHook(() => useCanvasPersistence());
  // Still at the ceiling after reading: nothing was cut on the way in.
  expect(result.current.workspace.modules).toHaveLength(n);
  expect(result.current.canvasVersions).toHaveLength(40);
  expect(result.current.canvasVersions.every((version) => version.layout?.modules.length === n)).toBe(true);
  expect(result.current.boards.boards).toHaveLength(8);
  expect(result.current.customTemplates).toHaveLength(12);
  expect(result.current.canvasKeyframes).toHaveLength(24);
  // Each value changed once, so storage holds it as the persistence writes it.
  act(() => {
    result.current.setWorkspace((workspace) => ({ ...workspace }));
    result.current.setCanvasVersions((versions) => [...versions]);
    result.current.setCustomTemplates((templates) => [...templates]);
    result.current.setBoards((boards) => ({ ...boards }));
  });
});

it('keeps what the canvas writes at its design ceiling under 4 MiB', () => {
  const { total, report } = sizesOf(writtenKeys);
  expect(total, report).toBeLessThan(4 * MiB);
});

it('keeps all seven canvas keys at the ceiling inside the 5 MiB quota, the older stores included', () => {
  // The older snapshots alone hold 20 full layouts in their 2-byte form; with
  // them the whole is about 4.7 MiB, so the headroom is then well under 1 MiB.
  const { total, report } = sizesOf([...writtenKeys, ...readOnlyKeys]);
  expect(total, report).toBeLessThan(5 * MiB);
});

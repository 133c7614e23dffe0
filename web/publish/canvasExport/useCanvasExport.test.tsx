// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import type { PlanWorkspace } from './plan';
import { useCanvasExport } from './useCanvasExport';

afterEach(cleanup);

it('works on the workspace of its moment and keeps its operations while nothing changes', async () => {
  const statuses: (string | null)[] = [];
  const setStatus = (text: string | null) => void statuses.push(text);
  const read = async () => null;
  const before: PlanWorkspace = { modules: [], frames: [], notes: '' };
  const after: PlanWorkspace = { modules: [], frames: [{ id: 'f1', title: '', x: 0, y: 0, w: 1, h: 1 }], notes: '' };
  const { result, rerender } = renderHook((workspace: PlanWorkspace) =>
    useCanvasExport({ workspace, highlightThemeId: 'github-light', platformId: 'weixin', setStatus, readLocalImageAsDataUrl: read }),
  { initialProps: before });
  const first = result.current;
  rerender(before);
  expect(result.current).toBe(first);
  await act(() => result.current.exportFrame('f1', 'png'));
  rerender(after);
  expect(result.current).not.toBe(first);
  await act(() => result.current.exportFrame('f1', 'png'));
  expect(statuses).toEqual(['这个画框已经不在了（可能被删或被快照换掉），重新看一眼画布', '这里是空的，先放图片或便签']);
});

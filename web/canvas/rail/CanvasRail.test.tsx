// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CanvasRail, type CanvasRailProps } from './CanvasRail';

afterEach(cleanup);

function rail(fields: Partial<CanvasRailProps> = {}) {
  const props: CanvasRailProps = {
    onOpenPalette: vi.fn(),
    onOpenTab: vi.fn(),
    inspectorOpen: false,
    onToggleInspector: vi.fn(),
    boardCount: 1,
    boardName: '主画布',
    ...fields,
  };
  render(<CanvasRail {...props} />);
  return props;
}

const active = (title: string) => screen.getByTitle(title).getAttribute('data-active');

describe('CanvasRail', () => {
  it.each([
    [1, '画板（1 块）', null],
    [2, '画板（2 块）', '2'],
    [8, '画板（8 块）', '8'],
  ])('%i boards: tooltip %s, badge %j', (boardCount, title, badge) => {
    rail({ boardCount });
    expect(screen.getByTitle(title).querySelector('[data-testid="rail-badge"]')?.textContent ?? null).toBe(badge);
  });

  it.each([
    [false, 'false', '展开检查器'],
    [true, 'true', '收起检查器'],
  ])('inspector open %s: templates and toggle active %s, toggle reads %s', (inspectorOpen, look, toggle) => {
    rail({ inspectorOpen });
    expect(active('版式')).toBe(look);
    expect(active(toggle)).toBe(look);
    expect(active('画布概览与属性')).toBe('false');
    expect(active('画板（1 块）')).toBe('false');
  });

  it('each item calls its action; the board name shows without a tooltip of its own', () => {
    const long = '一个非常非常非常长的画板名字';
    const props = rail({ boardName: long });
    fireEvent.click(screen.getByTitle('命令面板（Ctrl+Shift+K）'));
    fireEvent.click(screen.getByTitle('版式'));
    fireEvent.click(screen.getByTitle('画板（1 块）'));
    fireEvent.click(screen.getByTitle('画布概览与属性'));
    fireEvent.click(screen.getByTitle('展开检查器'));
    expect(props.onOpenPalette).toHaveBeenCalledTimes(1);
    expect(vi.mocked(props.onOpenTab).mock.calls).toEqual([['templates'], ['boards'], ['props']]);
    expect(props.onToggleInspector).toHaveBeenCalledTimes(1);
    const name = screen.getByText(long);
    expect(name.className).toContain('truncate');
    expect(screen.queryByTitle(long)).toBeNull();
  });
});

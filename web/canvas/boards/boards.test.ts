import { describe, expect, it } from 'vitest';
import { defaultCamera, type CanvasLayout } from '../model/index';
import {
  addBoard,
  createBoard,
  initialBoardSet,
  nextBoardId,
  readBoardSet,
  removeBoard,
  renameBoard,
  switchBoard,
  syncActiveBoard,
  type CanvasBoard,
  type CanvasBoardSet,
} from './index';

function layout(tag: string): CanvasLayout {
  return {
    modules: [{ id: `m-${tag}`, kind: 'notes', title: tag, x: 0, y: 0, w: 240, h: 120, z: 1 }],
    frames: [],
    edges: [],
    view: { x: 0, y: 0, scale: 1 },
  };
}

function board(id: string, name = id): CanvasBoard {
  return { id, name, layout: layout(id), updatedAt: 1 };
}

function set(ids: string[], activeId = ids[0]): CanvasBoardSet {
  return { activeId, boards: ids.map((id) => board(id)) };
}

const ids = (s: CanvasBoardSet) => s.boards.map((b) => b.id);

describe('board records', () => {
  it.each([
    [['board-1', 'board-7', 'main'], 'board-8'],
    [[], 'board-1'],
    [['board-3', 'board-x', 'board-', 'Board-9', 'board-07'], 'board-8'],
    [['board-9007199254740991'], 'board-1'],
    [['board-9007199254740991', 'board-1'], 'board-2'],
  ])('nextBoardId over %j is %s', (list, expected) => {
    expect(nextBoardId(list.map((id) => board(id)))).toBe(expected);
  });

  it.each([
    ['  画板  ', '画板'],
    ['', '未命名画板'],
    ['   ', '未命名画板'],
    ['一二三四五六七八九十一二三四五六七八九十', '一二三四五六七八九十一二三四五六'],
  ])('createBoard names %j as %j', (name, expected) => {
    expect(createBoard('board-1', name, layout('a'), 5).name).toBe(expected);
  });

  it('starts with board-1 "主画布" holding the given layout', () => {
    const given = layout('a');
    const initial = initialBoardSet(given);
    expect(initial.activeId).toBe('board-1');
    expect(initial.boards).toHaveLength(1);
    expect(initial.boards[0]).toMatchObject({ id: 'board-1', name: '主画布' });
    expect(initial.boards[0].layout).toBe(given);
  });
});

describe('addBoard', () => {
  it('appends the board, makes it active and names it after the count', () => {
    const start = set(['board-1', 'board-5', 'board-2'], 'board-5');
    const { state, board: added } = addBoard(start, layout('new'), undefined, 42);
    expect(added).toMatchObject({ id: 'board-6', name: '画板 4', updatedAt: 42 });
    expect(state.activeId).toBe('board-6');
    expect(ids(state)).toEqual(['board-1', 'board-5', 'board-2', 'board-6']);
    expect(ids(start)).toHaveLength(3);
  });

  it('takes a trimmed name and falls back for a blank one', () => {
    expect(addBoard(set(['board-1']), layout('a'), '  草稿 ', 1).board?.name).toBe('草稿');
    expect(addBoard(set(['board-1']), layout('a'), '   ', 1).board?.name).toBe('画板 2');
  });

  it('allows 8 boards and refuses a 9th with the set itself', () => {
    const seven = set(['board-1', 'board-2', 'board-3', 'board-4', 'board-5', 'board-6', 'board-7']);
    const { state: eight, board: eighth } = addBoard(seven, layout('8'));
    expect(eighth).not.toBeNull();
    const ninth = addBoard(eight, layout('9'));
    expect(ninth.board).toBeNull();
    expect(ninth.state).toBe(eight);
  });
});

describe('renameBoard', () => {
  const start = set(['board-1', 'board-2']);
  it.each([
    ['an unknown id', 'board-9', '新名字'],
    ['a blank name', 'board-1', '   '],
    ['the current name', 'board-1', ' board-1 '],
  ])('gives the set itself for %s', (_, id, name) => {
    expect(renameBoard(start, id, name)).toBe(start);
  });

  it('cuts the name to 16 and keeps the time and the active board', () => {
    const renamed = renameBoard(start, 'board-2', '一二三四五六七八九十一二三四五六七八九十');
    expect(renamed.boards[1]).toMatchObject({ name: '一二三四五六七八九十一二三四五六', updatedAt: 1 });
    expect(renamed.activeId).toBe('board-1');
    expect(renamed.boards[0]).toBe(start.boards[0]);
  });
});

describe('removeBoard', () => {
  it.each([
    ['the active third board', ['board-1', 'board-2', 'board-3'], 'board-3', 'board-3', 'board-2'],
    ['the active first board', ['board-1', 'board-2', 'board-3'], 'board-1', 'board-1', 'board-2'],
    ['an inactive board', ['board-1', 'board-2', 'board-3'], 'board-2', 'board-3', 'board-2'],
    ['the active middle board', ['board-1', 'board-2', 'board-3'], 'board-2', 'board-2', 'board-1'],
  ])('removing %s', (_, list, active, removed, expectedActive) => {
    const next = removeBoard(set(list, active), removed);
    expect(ids(next)).toEqual(list.filter((id) => id !== removed));
    expect(next.activeId).toBe(expectedActive);
  });

  it.each([
    ['the only board', set(['board-1']), 'board-1'],
    ['an unknown id', set(['board-1', 'board-2']), 'board-9'],
  ])('gives the set itself for %s', (_, start, id) => {
    expect(removeBoard(start, id)).toBe(start);
  });
});

describe('switchBoard and syncActiveBoard', () => {
  const start = set(['board-1', 'board-2', 'board-3']);
  const live = layout('live');

  it('leaves the live layout in the board it left, stamped, and gives the target its stored layout', () => {
    const { state, layout: shown } = switchBoard(start, 'board-3', live, 77);
    expect(state.activeId).toBe('board-3');
    expect(state.boards[0]).toMatchObject({ layout: live, updatedAt: 77 });
    expect(state.boards[1]).toBe(start.boards[1]);
    expect(shown).toBe(start.boards[2].layout);
    expect(start.boards[0].layout).not.toBe(live);
  });

  it('changes nothing for the active board or an unknown id', () => {
    expect(switchBoard(start, 'board-1', live)).toEqual({ state: start, layout: start.boards[0].layout });
    expect(switchBoard(start, 'board-1', live).state).toBe(start);
    const unknown = switchBoard(start, 'board-9', live);
    expect(unknown.state).toBe(start);
    expect(unknown.layout).toBeNull();
  });

  it('tests identity, not content', () => {
    expect(syncActiveBoard(start, start.boards[0].layout)).toBe(start);
    const copy = structuredClone(start.boards[0].layout);
    const synced = syncActiveBoard(start, copy);
    expect(synced).not.toBe(start);
    expect(synced.boards[0].layout).toBe(copy);
    expect(synced.boards[0].updatedAt).toBe(1);
  });
});

describe('a stored set that repeats a board id', () => {
  // board-2 twice: the second is reachable only by id, so nothing may touch it by mistake.
  const twice: CanvasBoardSet = {
    activeId: 'board-2',
    boards: [board('board-1'), board('board-2', 'first'), board('board-3'), board('board-2', 'second')],
  };
  const second = twice.boards[3];

  it('switching away writes the live layout into the first board with the id only', () => {
    const { state } = switchBoard(twice, 'board-1', layout('live'), 9);
    expect(state.boards[1].layout.modules[0].id).toBe('m-live');
    expect(state.boards[3]).toBe(second);
  });

  it('syncing refreshes the first board with the id only', () => {
    expect(syncActiveBoard(twice, layout('live')).boards[3]).toBe(second);
  });

  it('renaming and removing act on the first board with the id only', () => {
    expect(renameBoard(twice, 'board-2', 'renamed').boards.map((b) => b.name)).toEqual(['board-1', 'renamed', 'board-3', 'second']);
    const removed = removeBoard(twice, 'board-2');
    expect(removed.boards.map((b) => b.name)).toEqual(['board-1', 'board-3', 'second']);
    expect(removed.activeId).toBe('board-1');
  });
});

describe('readBoardSet', () => {
  it.each([
    ['null', null],
    ['a list', [board('board-1')]],
    ['boards that is not a list', { activeId: 'board-1', boards: {} }],
    ['no board with a usable id', { activeId: 'x', boards: [null, 'board-1', { id: '  ' }, { id: 3 }, { name: 'x' }] }],
  ])('gives null for %s', (_, value) => {
    expect(readBoardSet(value)).toBeNull();
  });

  it.each([
    ['names no board', 'board-9', 'board-1'],
    ['is not text', 2, 'board-1'],
    ['names a later board', 'board-2', 'board-2'],
  ])('an activeId that %s makes %s active', (_, activeId, expected) => {
    expect(readBoardSet({ activeId, boards: [{ id: 'board-1' }, { id: 'board-2' }] })?.activeId).toBe(expected);
  });

  it('reads each board, keeping ids as stored, whole names and repeated ids', () => {
    const long = '三十个字'.repeat(7) + '两个';
    const read = readBoardSet({
      activeId: ' b ',
      boards: [
        { id: ' b ', name: `  ${long}  `, updatedAt: 12 },
        { id: ' b ', name: '   ', updatedAt: 'soon', layout: 'broken' },
        { id: 'c', name: 5, updatedAt: Infinity, layout: layout('c') },
      ],
    });
    expect(read?.boards.map((b) => [b.id, b.name, b.updatedAt])).toEqual([
      [' b ', long, 12],
      [' b ', '未命名画板', 0],
      ['c', '未命名画板', 0],
    ]);
    expect(read?.boards[0].layout).toEqual({ modules: [], frames: [], edges: [], view: { ...defaultCamera } });
    expect(read?.boards[2].layout.modules.map((m) => m.id)).toEqual(['m-c']);
  });

  it('does not cut the list to 8', () => {
    const many = Array.from({ length: 12 }, (_, i) => ({ id: `board-${i + 1}` }));
    expect(readBoardSet({ activeId: 'board-1', boards: many })?.boards).toHaveLength(12);
  });
});

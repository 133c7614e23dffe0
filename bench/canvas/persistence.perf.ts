// @vitest-environment jsdom
// Canvas persistence speed against the bare work on the same texts, in the
// same run, rounds alternating (jsdom's local storage on both sides):
//
// - The hook's first mount over a large stored state (a 1,000-module
//   workspace, 40 versions, 8 boards, 12 templates, each other layout at 300
//   modules), as the application stored it, effects included, against
//   JSON.parse + JSON.stringify + setItem of the same stored texts. Goal: at
//   most 3 x. A second case stores the same state damaged by one member, so
//   the start must write all four values again.
// - One setWorkspace of a 1,000-module workspace up to its write (held until
//   the gesture ends, so the end is included), against JSON.stringify +
//   setItem of the same workspace. Goal: at most 2 x.
//
// Goals print; they do not fail the run.
//
//   npx vitest run --config bench/vitest.config.ts bench/canvas/persistence

import { loadavg } from 'node:os';
import { act, cleanup, renderHook } from '@testing-library/react';
import { expect, test } from 'vitest';
import { useCanvasPersistence } from '../../web/canvas/persistence/index';
import { fullBoardSet, fullTemplates, fullVersionStore, fullWorkspace } from '../../web/canvas/persistence/fullCanvas';
import { compactJsonText } from '../../web/host/compactJson';
import { flushDeferredWrite, storageKeys } from '../../web/host/storage';
import type { Workspace } from '../../web/canvas/model/index';
import { goal, ms, paired, quantile, spread } from '../lib/paired';

test('canvas persistence: first mount and one workspace write', () => {
  const lines = ['', `canvas persistence bench; Node ${process.version}; jsdom storage; load average ${loadavg().map((x) => x.toFixed(1)).join(' ')}; the machine may be shared, so figures are ratios within one run`];

  // Stored as the application stores them.
  const stored: Array<[string, string]> = [
    [storageKeys.velmoraWorkspace, JSON.stringify(fullWorkspace(1000))],
    [storageKeys.velmoraCanvasVersions, compactJsonText(JSON.stringify(fullVersionStore(300)))],
    [storageKeys.velmoraCanvasTemplates, compactJsonText(JSON.stringify(fullTemplates(300)))],
    [storageKeys.velmoraCanvasBoards, compactJsonText(JSON.stringify(fullBoardSet(300)))],
  ];
  const seed = () => {
    localStorage.clear();
    for (const [key, text] of stored) localStorage.setItem(key, text);
  };
  seed();
  const probe = renderHook(() => useCanvasPersistence());
  expect(probe.result.current.workspace.modules).toHaveLength(1000);
  expect(probe.result.current.canvasVersions).toHaveLength(40);
  expect(probe.result.current.boards.boards).toHaveLength(8);
  cleanup();

  let sink = 0;
  const mountCase = (label: string, texts: Array<[string, string]>) => {
    for (const [key, text] of texts) localStorage.setItem(key, text);
    const mount = paired(
      31,
      {
        run: () => {
          // Each round starts from the same stored texts.
          for (const [key, text] of texts) localStorage.setItem(key, text);
          const { result, unmount } = renderHook(() => useCanvasPersistence());
          sink += result.current.workspace.modules.length;
          unmount();
        },
        calls: 3,
      },
      {
        run: () => {
          for (const [key, text] of texts) localStorage.setItem(key, text);
          for (const [key, text] of texts) {
            const value = JSON.parse(text) as unknown;
            localStorage.setItem(key, JSON.stringify(value));
          }
          sink += 1;
        },
        calls: 3,
      },
    );
    lines.push(
      `  ${label}`,
      `    parse + stringify + setItem  ${ms(mount.reference)}`,
      `    mount, effects included      ${ms(mount.subject)}`,
      `    ratio                        ${spread(mount.ratios)}`,
      `    goal <= 3 x at p75: ${goal(quantile(mount.ratios, 0.75) <= 3)}`,
    );
  };
  const bytes = stored.reduce((sum, [, text]) => sum + text.length, 0);
  lines.push(`first mount: ${(bytes / 1e6).toFixed(2)} M code units stored (workspace 1,000 modules; 40 versions, 8 boards, 12 templates at 300)`);
  // The stored active board holds an older layout than the workspace, as after editing: only the boards are written.
  mountCase('as stored by the application (boards written: the active one lags the workspace)', stored);
  // One stray member in each value: every one is normalised and written again.
  const damaged = stored.map(([key, text]): [string, string] => [key, text.startsWith('[') ? `${text.slice(0, -1)},0]` : `{"stale":0,${text.slice(1)}`]);
  mountCase('each value damaged by one member (all four written)', damaged);
  seed();

  const { result } = renderHook(() => useCanvasPersistence());
  let k = 0;
  // Each call moves one module, so every write is of a new value, as in a drag.
  const moved = (workspace: Workspace): Workspace => {
    k = (k + 1) % 997;
    const modules = workspace.modules.slice();
    modules[500] = { ...modules[500], x: -1600 + ((k * 37) % 3200) };
    return { ...workspace, modules };
  };
  const write = paired(
    61,
    {
      run: () => {
        act(() => result.current.setWorkspace(moved));
        // The write is held until the gesture is over; its end writes it.
        flushDeferredWrite(storageKeys.velmoraWorkspace);
      },
      calls: 10,
    },
    {
      run: () => {
        const next = moved(result.current.workspace);
        localStorage.setItem(storageKeys.velmoraWorkspace, JSON.stringify(next));
      },
      calls: 10,
    },
  );
  const written = localStorage.getItem(storageKeys.velmoraWorkspace) ?? '';
  expect((JSON.parse(written) as Workspace).modules).toHaveLength(1000);
  lines.push(
    `one setWorkspace: 1,000 modules, ${written.length} code units written`,
    `  stringify + setItem          ${ms(write.reference)}`,
    `  setWorkspace to its write    ${ms(write.subject)}`,
    `  ratio                        ${spread(write.ratios)}`,
    `  goal <= 2 x at p75: ${goal(quantile(write.ratios, 0.75) <= 2)}`,
  );
  cleanup();
  expect(sink).toBeGreaterThan(0);
  console.log(lines.join('\n'));
});

// The checks that keep the code's layout as the map describes it: no import circles in the front end, files that
// read as plain text the way the language reads them, no long file that does not say why it is one piece, and a
// map (docs/ARCHITECTURE.md) that names every folder and only what exists.
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { mapFaults } from './check_architecture_map.mjs';
import { longFileFaults, openingComment } from './check_file_lengths.mjs';
import { importCycles, importGraph } from './check_import_cycles.mjs';
import { misreadings, plainReadingFaults } from './check_plain_reading.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'velmora-layout-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

function tree(name, files) {
  const root = join(scratch, name);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(root, path, '..'), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

describe('import circles', () => {
  it('the front end has none', () => {
    const cycles = importCycles(importGraph(['web', 'framework/js']));
    expect(cycles.map(({ circle }) => circle.join(' → '))).toEqual([]);
  });

  it('are found through type-only, re-exported and dynamic imports, and not in strings', () => {
    const root = tree('cycles', {
      'web/a.ts': "import type { B } from './b';\nexport type A = B;\n",
      'web/b.ts': "export type B = 1;\nexport const later = () => import('./c');\n",
      'web/c.tsx': "export * from './a';\nconst s = `\\`\\`\\``;\nexport const text = \"import './d'\";\n",
      'web/d/index.ts': "import { a } from '../e';\nexport const d = a;\n",
      'web/e.ts': "export const a = 1;\nconst note = `from '../d'`;\n",
    });
    const cycles = importCycles(importGraph(['web'], root));
    expect(cycles).toEqual([
      { members: ['web/a.ts', 'web/b.ts', 'web/c.tsx'], circle: ['web/a.ts', 'web/b.ts', 'web/c.tsx', 'web/a.ts'] },
    ]);
  });

  it('a module that imports itself is a circle', () => {
    const root = tree('self', { 'web/self.ts': "import { x } from './self';\nexport const y = x;\n" });
    expect(importCycles(importGraph(['web'], root)).map(({ circle }) => circle)).toEqual([['web/self.ts', 'web/self.ts']]);
  });
});

describe('plain reading', () => {
  it('every production file of the front end reads as plain text the way the language reads it', () => {
    expect(plainReadingFaults()).toEqual([]);
  });

  it.each([
    ['a backtick in a regular expression', 'const p = /`/g;\n', [1]],
    ['a fence in a regular expression', 'const a = 1;\nconst fence = /^(?:```|~~~)/;\nconst t = `${a}`;\n', [2]],
    ['a fence in JSX text', 'export const W = () => <p>以 ``` 开头</p>;\n', [1]],
    ['a comment opener in a regular expression', 'const glob = /a\\/*b/;\n', [1]],
    ['quoted backticks, real templates and escapes', "const a = '```';\nconst b = `x${`y`}z`;\nconst c = /\\x60{3}/;\n/* ` */\n", []],
    ['a template spanning lines', 'const a = `one\ntwo ${1 + 1}\nthree`;\n', []],
  ])('%s', (_, text, lines) => {
    expect(misreadings('sample.tsx', text).map(({ line }) => line).slice(0, 1)).toEqual(lines);
  });
});

describe('long files', () => {
  it('every production file over 450 lines says why it is one piece', () => {
    expect(longFileFaults()).toEqual([]);
  });

  it('the opening comment is read past a "#!" line and "#pragma once", and ends at the first line of code', () => {
    expect(openingComment('#!/usr/bin/env node\n// One piece: a table.\n// More.\nconst a = 1;\n// Later.\n')).toBe(
      '// One piece: a table. // More.',
    );
    expect(openingComment('#pragma once\n\n/**\n * One piece: x.\n */\n#include <a>\n')).toBe('/** * One piece: x. */');
    expect(openingComment('import a from "a";\n// One piece: too late.\n')).toBe('');
  });
});

describe('the architecture map', () => {
  it('names only what exists, names every folder of the code and stays under 260 lines', () => {
    expect(mapFaults()).toEqual([]);
  });

  it('says which name is missing: a path, a file name in backticks, a folder it leaves out', () => {
    const root = tree('map', {
      'web/shell/App.tsx': '',
      'web/shell/testing/inputs.ts': '',
      'web/blocks/__fixtures__/deep/01.md': '',
      'web/convert/renderer.ts': '',
      'web/convert/adapt.test.ts': '',
      'src/lib/run.cpp': '',
      'framework/js/core.ts': '',
      'platform/env.hpp': '',
      'bench/run.sh': '',
      'build/gen/embedded.cpp': '',
      'docs/ARCHITECTURE.md': [
        'The page (`web/`): `web/shell/App.tsx` → `web/shell/AppFrame.tsx`, and `web/convert/renderer.ts`.',
        'The host (`src/`, `framework/`, `platform/`): `src/lib/` starts in `run.cpp`, then `main.cpp`;',
        '`framework/js/` holds `core.ts`; `board/core.ts` is gone. Measure with `bench/run.sh`, `*.perf.ts` and',
        '`*.test.ts`; `embedded.cpp` is built, not kept. Served from `velmora://app/assets/index.js`, saved as',
        '"web/x.md" in prose too. See bench/README.md.',
        '',
      ].join('\n'),
    });
    expect(mapFaults(root)).toEqual([
      'docs/ARCHITECTURE.md names web/shell/AppFrame.tsx, which does not exist',
      'docs/ARCHITECTURE.md names web/x.md, which does not exist',
      'docs/ARCHITECTURE.md names bench/README.md, which does not exist',
      'docs/ARCHITECTURE.md names `main.cpp`, which no file of the repository is',
      'docs/ARCHITECTURE.md names `board/core.ts`, which no file of the repository is',
      'docs/ARCHITECTURE.md names `*.perf.ts`, which no file of the repository is',
      'docs/ARCHITECTURE.md names `embedded.cpp`, which no file of the repository is',
      'web/blocks/ is not named in docs/ARCHITECTURE.md',
      'web/convert/ is not named in docs/ARCHITECTURE.md',
      'web/shell/ is not named in docs/ARCHITECTURE.md',
    ]);
  });

  it('counts its lines against the limit', () => {
    const root = tree('long-map', { 'docs/ARCHITECTURE.md': 'line\n'.repeat(261) });
    expect(mapFaults(root)).toEqual(['docs/ARCHITECTURE.md has 261 lines, over 260: keep it a map, not a catalogue']);
    expect(mapFaults(root, { lineLimit: 300 })).toEqual([]);
  });
});

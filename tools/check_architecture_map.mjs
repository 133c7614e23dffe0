#!/usr/bin/env node
// Keeps docs/ARCHITECTURE.md a map a newcomer can trust: every path it names (web/…, src/…, framework/…,
// platform/…, tests/…, bench/…, tools/…, manifest/…) and every file name it puts in backticks exists, every folder
// of the code is named in it, and it stays short enough to read in one sitting. A folder that holds only test
// material (__fixtures__, testing) need not be named. Run it as `node tools/check_architecture_map.mjs`; the
// Vitest suite runs it too (tools/layout_checks.test.mjs).
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const mapFile = 'docs/ARCHITECTURE.md';
export const mapLineLimit = 260;
const codeFolders = ['web', 'src', 'framework', 'platform'];
const testOnlyFolders = new Set(['__fixtures__', 'testing']);
// Never part of the sources: packages, builds and caches.
const skippedEverywhere = new Set(['node_modules', '.git', '__pycache__']);
const skippedAtRoot = /^(dist|build.*)$/;
// A path from the top of the repository, not preceded by anything that would make it part of another word,
// address or path ("velmora://app/…", "x/web/…").
const pathPattern = /(?<![\w./:@~-])((?:web|src|framework|platform|tests|bench|tools|manifest|docs|\.ci)\/[\w.@/-]*)/g;
const fileNamePattern = /\.(tsx?|mts|mjs|js|cpp|hpp|h|json|md|css|html|cmake|sh|py|txt)$/;

/** The repository paths the map names, as written (trailing "/" and sentence punctuation dropped). */
export function namedPaths(text) {
  const found = new Set();
  for (const match of text.matchAll(pathPattern)) {
    const path = match[1].replace(/[./]+$/, '');
    if (path !== '') found.add(path);
  }
  return [...found];
}

/** The file names in backticks that are not paths from the top: `storage.ts`, `board/core.ts`, `*.perf.ts`. */
export function namedFileNames(text) {
  const found = new Set();
  for (const match of text.matchAll(/`([^`\s]+)`/g)) {
    const name = match[1];
    if (!fileNamePattern.test(name) || namedPaths(name).length > 0 || name.includes('://')) continue;
    found.add(name.replace(/^\.\//, ''));
  }
  return [...found];
}

function walk(root, folder, onFile, onFolder) {
  for (const entry of readdirSync(join(root, folder), { withFileTypes: true })) {
    if (skippedEverywhere.has(entry.name) || (folder === '' && skippedAtRoot.test(entry.name))) continue;
    const path = folder === '' ? entry.name : `${folder}/${entry.name}`;
    if (entry.isDirectory()) {
      if (onFolder(path, entry.name) !== false) walk(root, path, onFile, onFolder);
    } else {
      onFile(path);
    }
  }
}

/** Every folder under the code's top folders that the map must name, test-only folders and their contents aside. */
export function codeFoldersToName(root = repoRoot) {
  const folders = [];
  for (const top of codeFolders) {
    if (!existsSync(join(root, top))) continue;
    folders.push(top);
    walk(root, top, () => {}, (path, name) => {
      if (testOnlyFolders.has(name)) return false;
      folders.push(path);
      return true;
    });
  }
  return folders.sort();
}

function globToPattern(name) {
  const escaped = name.replace(/[.+?^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '[^/]*');
  return new RegExp(`(^|/)${escaped}$`);
}

/** What is wrong with the map, one line per fault, each saying which name is missing. */
export function mapFaults(root = repoRoot, { lineLimit = mapLineLimit } = {}) {
  const text = readFileSync(join(root, mapFile), 'utf8');
  const faults = [];
  const lines = text.split('\n').length - (text.endsWith('\n') ? 1 : 0);
  if (lines > lineLimit) faults.push(`${mapFile} has ${lines} lines, over ${lineLimit}: keep it a map, not a catalogue`);

  const paths = namedPaths(text);
  for (const path of paths) {
    if (!existsSync(join(root, path))) faults.push(`${mapFile} names ${path}, which does not exist`);
  }

  const files = [];
  walk(root, '', (path) => files.push(path), () => true);
  for (const name of namedFileNames(text)) {
    const pattern = globToPattern(name);
    if (!files.some((path) => pattern.test(path))) faults.push(`${mapFile} names \`${name}\`, which no file of the repository is`);
  }

  const named = new Set(paths);
  for (const folder of codeFoldersToName(root)) {
    if (!named.has(folder)) faults.push(`${folder}/ is not named in ${mapFile}`);
  }
  return faults;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const faults = mapFaults();
  for (const fault of faults) console.log(fault);
  if (faults.length > 0) process.exit(1);
  console.log(`${relative(process.cwd(), join(repoRoot, mapFile)) || mapFile} names only what exists and every folder of the code`);
}

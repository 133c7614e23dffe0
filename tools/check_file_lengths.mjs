#!/usr/bin/env node
// Finds production files over 450 lines whose opening comment does not say why they are one piece. A file that
// long usually holds several jobs and is split along them; one that is truly one job (one state machine, one
// table) says so in its opening comment with the words "One piece:" and the reason. Run it as
// `node tools/check_file_lengths.mjs`; the Vitest suite runs it too (tools/layout_checks.test.mjs).
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const lineLimit = 450;
const folders = ['web', 'framework', 'platform', 'src', 'tools'];
const codePattern = /\.(ts|tsx|mjs|js|cpp|hpp|h|py|sh|cmake)$/;
const notProduction = /(\.test\.|_test\.|\.d\.ts$|\.d\.mts$)/;
const skippedFolders = new Set(['node_modules', 'testing', 'tests', '__fixtures__', '__pycache__']);
// Waiting for its split by concern, which other work on it holds back for now.
const awaitingSplit = new Set(['web/shell/App.tsx']);

function codeFiles(folder) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      if (!skippedFolders.has(entry.name)) found.push(...codeFiles(path));
    } else if (codePattern.test(entry.name) && !notProduction.test(entry.name)) {
      found.push(path);
    }
  }
  return found;
}

/** The comment lines a file opens with (after a "#!" line or "#pragma once"), joined; "#include" is code. */
export function openingComment(text) {
  const lines = text.split('\n');
  let k = 0;
  while (k < lines.length && /^(#!|#pragma once|\s*$)/.test(lines[k])) k += 1;
  const comment = [];
  for (; k < lines.length; k += 1) {
    const line = lines[k].trim();
    if (/^(\/\/|\/\*|\*|#(?![a-z]))/.test(line)) comment.push(line);
    else break;
  }
  return comment.join(' ');
}

/** The long files that do not say why they are one piece, as "path: n lines". */
export function longFileFaults(root = repoRoot) {
  const faults = [];
  for (const folder of folders) {
    for (const path of codeFiles(join(root, folder))) {
      const name = relative(root, path);
      if (awaitingSplit.has(name)) continue;
      const text = readFileSync(path, 'utf8');
      const lines = text.split('\n').length - (text.endsWith('\n') ? 1 : 0);
      if (lines > lineLimit && !/One piece:/.test(openingComment(text))) faults.push(`${name}: ${lines} lines`);
    }
  }
  return faults.sort();
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const faults = longFileFaults();
  for (const fault of faults) {
    console.log(`${fault}, over ${lineLimit} without "One piece:" in its opening comment: split it, or say why not`);
  }
  if (faults.length > 0) process.exit(1);
  console.log(`every production file over ${lineLimit} lines says why it is one piece`);
}

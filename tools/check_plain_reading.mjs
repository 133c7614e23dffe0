#!/usr/bin/env node
// Finds production files that a plain-text reader misreads: one that knows quotes, template literals and comments
// but not regular expressions or JSX text, as most editors' and review tools' simple highlighters do. A backtick
// or a "/*" in a regular expression or in JSX text makes such a reader open a template literal or a comment that
// the language never opens, and everything up to the next backtick (often the end of the file) reads as a string.
// Such literals belong in one named constant each, written so the reader stays in step (a quoted string, an
// escape). Run it as `node tools/check_plain_reading.mjs`; the Vitest suite runs it too (tools/layout_checks.test.mjs).
import { readFileSync } from 'node:fs';
import { relative, resolve, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { sourceFiles } from './check_import_cycles.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');

/** Where the language itself opens template literals and block comments. */
function languageOpenings(file, text) {
  const templates = new Set();
  const comments = new Set();
  const noteComments = (ranges) => {
    for (const range of ranges ?? []) {
      if (range.kind === ts.SyntaxKind.MultiLineCommentTrivia) comments.add(range.pos);
    }
  };
  const visit = (node) => {
    noteComments(ts.getLeadingCommentRanges(text, node.pos));
    noteComments(ts.getTrailingCommentRanges(text, node.end));
    if (node.kind === ts.SyntaxKind.NoSubstitutionTemplateLiteral || node.kind === ts.SyntaxKind.TemplateHead) {
      templates.add(node.getStart(file));
    }
    for (const child of node.getChildren(file)) visit(child);
  };
  visit(file);
  return { templates, comments };
}

/**
 * The places where the plain reader opens a template literal or a block comment that the language does not:
 * each with its line (1-based) and what the reader opened. Past the first the reader is out of step, so the
 * first is the one to mend.
 */
export function misreadings(path, text = readFileSync(path, 'utf8')) {
  const kind = path.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const file = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, kind);
  const { templates, comments } = languageOpenings(file, text);
  const found = [];
  const lineOf = (at) => file.getLineAndCharacterOfPosition(at).line + 1;
  // The reader's state: a stack of 'code', quote characters, '`', '//' and '/*'. Quotes end at the line end;
  // a template literal may span lines and nests code in "${…}".
  const stack = ['code'];
  for (let i = 0; i < text.length;) {
    const state = stack[stack.length - 1];
    const c = text[i];
    if (state === 'code') {
      if (text.startsWith('//', i)) {
        stack.push('//');
        i += 2;
      } else if (text.startsWith('/*', i)) {
        if (!comments.has(i)) found.push({ line: lineOf(i), opened: 'a block comment' });
        stack.push('/*');
        i += 2;
      } else if (c === '`') {
        if (!templates.has(i)) found.push({ line: lineOf(i), opened: 'a template literal' });
        stack.push('`');
        i += 1;
      } else if (c === "'" || c === '"') {
        stack.push(c);
        i += 1;
      } else if (c === '{' && stack.length > 1) {
        stack.push('code');
        i += 1;
      } else if (c === '}' && stack.length > 1) {
        stack.pop();
        i += 1;
      } else {
        i += 1;
      }
    } else if (state === '//') {
      if (c === '\n') stack.pop();
      i += 1;
    } else if (state === '/*') {
      if (text.startsWith('*/', i)) {
        stack.pop();
        i += 2;
      } else {
        i += 1;
      }
    } else if (c === '\\') {
      i += 2;
    } else if (state === '`') {
      if (c === '`') {
        stack.pop();
        i += 1;
      } else if (text.startsWith('${', i)) {
        stack.push('code');
        i += 2;
      } else {
        i += 1;
      }
    } else {
      if (c === state || c === '\n') stack.pop();
      i += 1;
    }
  }
  return found;
}

/** Production source files (tests and test helpers aside) under the given folders. */
export function productionFiles(folders = ['web', 'framework/js'], root = repoRoot) {
  return folders
    .flatMap((folder) => sourceFiles(join(root, folder)))
    .filter((path) => !/\.test\.tsx?$/.test(path) && !/[/\\]testing[/\\]/.test(path))
    .sort();
}

/** The first misreading of each production file that has one, as "path:line opens …". */
export function plainReadingFaults(files = productionFiles(), root = repoRoot) {
  return files.flatMap((path) =>
    misreadings(path).slice(0, 1).map(({ line, opened }) => `${relative(root, path)}:${line} opens ${opened} the language does not`),
  );
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const faults = plainReadingFaults();
  for (const fault of faults) console.log(fault);
  if (faults.length > 0) process.exit(1);
  console.log('every production file reads as plain text the way the language reads it');
}

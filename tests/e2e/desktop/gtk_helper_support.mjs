// The second X client of the desktop tests (fixtures/gtk_helper.c), built on
// first use into a private folder, and its long-running modes.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

const here = dirname(fileURLToPath(import.meta.url));
let helperBinary;

export function gtkHelper() {
  if (!helperBinary) {
    helperBinary = join(mkdtempSync(join(tmpdir(), 'velmora-gtk-helper-')), 'gtk_helper');
    const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'], { encoding: 'utf8' }).trim().split(/\s+/);
    execFileSync('cc', ['-o', helperBinary, join(here, 'fixtures', 'gtk_helper.c'), ...flags]);
  }
  return helperBinary;
}

/** Starts a long-running helper mode (`env`: its environment); resolves once it says "ready". */
export async function startHelper(args, { env } = {}) {
  const child = spawn(gtkHelper(), args, { stdio: ['ignore', 'pipe', 'inherit'], ...(env ? { env } : {}) });
  const lines = [];
  let buffer = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (d) => {
    buffer += d;
    let i;
    while ((i = buffer.indexOf('\n')) >= 0) {
      lines.push(buffer.slice(0, i));
      buffer = buffer.slice(i + 1);
    }
  });
  for (let i = 0; i < 100 && !lines.includes('ready'); i++) await sleep(50);
  if (!lines.includes('ready')) throw new Error(`helper ${args[0]} did not start`);
  return { lines, stop: () => child.kill() };
}

/**
 * A file drag with the real pointer: pressed on the drag source's window at
 * the screen's corner, carried over in steps, released at (x, y) on the screen.
 */
export function dragFromSourceTo(x, y) {
  execFileSync('xdotool', [
    'mousemove', '40', '40', 'sleep', '0.2', 'mousedown', '1', 'sleep', '0.2',
    'mousemove', '50', '50', 'sleep', '0.2', 'mousemove', '90', '90', 'sleep', '0.2',
    'mousemove', String(x - 25), String(y - 25), 'sleep', '0.3',
    'mousemove', String(x - 5), String(y - 5), 'sleep', '0.3',
    'mousemove', String(x), String(y), 'sleep', '0.3', 'mouseup', '1',
  ]);
}

// The emoji panel draws its glyphs with a colour emoji font, which a fresh
// Debian system lacks: `make run` installs one, or the panel shows boxes.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';

describe('the emoji font', () => {
  it('is among the packages make run installs', () => {
    const run = execFileSync('make', ['-s', '--no-print-directory', 'print-run-packages'], { encoding: 'utf8' }).split(/\s+/);
    expect(run).toContain('fonts-noto-color-emoji');
  });
});

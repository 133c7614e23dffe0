import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { appVersion, productTitle, productVersionLabel, windowTitle } from './product';

const repo = (path: string) => fileURLToPath(new URL(`../../${path}`, import.meta.url));
const text = (path: string) => readFileSync(repo(path), 'utf8');

describe('the product name and version agree everywhere they stand', () => {
  const conf = JSON.parse(text('manifest/velmora.conf.json'));
  const pkg = JSON.parse(text('package.json'));
  const pageTitle = /<title>([^<]*)<\/title>/.exec(text('web/index.html'))?.[1];
  const cmakeVersion = /project\(\s*velmora\s+VERSION\s+([0-9.]+)/.exec(text('CMakeLists.txt'))?.[1];
  const mainWindow = conf.app.windows.find((w: { label: string }) => w.label === 'main');

  it.each([
    ['configuration version', conf.version, appVersion],
    ['package information version', pkg.version, appVersion],
    ['build version', cmakeVersion, appVersion],
    ['configuration product name', conf.productName, productTitle],
    ['version resource product name', conf.package.name, productTitle],
    ['page title', pageTitle, productTitle],
    ['main window title', mainWindow?.title, productVersionLabel()],
  ])('%s', (_, actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('the descriptions name the product', () => {
    expect(conf.package.description).toBe(pkg.description);
    expect(pkg.description.startsWith(productTitle)).toBe(true);
  });
});

describe('windowTitle', () => {
  it.each([
    ['a.md', true, '\u25CF a.md \u2014 Vel Velmora v2.1.1'],
    ['  a.md  ', false, 'a.md \u2014 Vel Velmora v2.1.1'],
    ['   ', false, 'Vel Velmora v2.1.1'],
    [null, true, '\u25CF Vel Velmora v2.1.1'],
    [undefined, false, 'Vel Velmora v2.1.1'],
  ])('(%j, dirty %s)', (name, dirty, title) => {
    expect(windowTitle(name, dirty)).toBe(title);
  });

  it('takes another version', () => {
    expect(productVersionLabel('3.0.0')).toBe('Vel Velmora v3.0.0');
    expect(windowTitle('b.md', false, '3.0.0')).toBe('b.md \u2014 Vel Velmora v3.0.0');
  });
});

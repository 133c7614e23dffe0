// The built page in Chromium: the three shell modes, the colour tokens in both
// themes, and the recovery screen after a render error.

function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e}`));
  page.on('console', (m) => {
    // The preview server has no icon; the desktop host answers it with the page.
    if (m.type() === 'error' && !m.location().url.endsWith('/favicon.ico')) errors.push(`console: ${m.text()} (${m.location().url})`);
  });
  return errors;
}

function assertEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

const modeOf = (page) => page.getByTestId('app-root').getAttribute('data-shell-mode');

async function errorLedger(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('velmora-error-log') ?? '[]'));
}

export const tests = [
  {
    name: 'starts in the assistant mode; Ctrl+1/2/3 switch the modes and the choice lasts',
    async run({ page, base }) {
      const errors = watchErrors(page);
      await page.goto(base);
      await page.getByTestId('mode-switcher').waitFor();
      assertEqual(await modeOf(page), 'assistant', 'first start');
      await page.getByTestId('assistant-area').waitFor();

      await page.keyboard.press('Control+2');
      assertEqual(await modeOf(page), 'writing', 'after Ctrl+2');
      await page.getByLabel('Markdown 正文').waitFor();
      const text = await page.evaluate(() => window.__velmoraAutomation.editor()?.el?.value ?? '');
      if (!text.startsWith('# 用Vel Velmora 写稿')) throw new Error(`editor shows ${JSON.stringify(text.slice(0, 40))}`);
      // The split view: editor, splitter and preview side by side.
      await page.getByTestId('preview-section').waitFor();

      await page.keyboard.press('Control+3');
      assertEqual(await modeOf(page), 'publish', 'after Ctrl+3');
      await page.getByTestId('publish-area').waitFor();
      if (await page.getByLabel('Markdown 正文').count()) throw new Error('the editor stays mounted in publish');

      await page.keyboard.press('Control+1');
      assertEqual(await modeOf(page), 'assistant', 'after Ctrl+1');
      await page.keyboard.press('Control+3');
      await page.reload();
      await page.getByTestId('publish-area').waitFor();
      assertEqual(await page.evaluate(() => localStorage.getItem('velmora-app-mode')), 'publish', 'stored mode');

      await page.keyboard.press('Control+Shift+K');
      assertEqual(await page.getByTestId('app-root').getAttribute('data-palette-open'), 'true', 'palette key in publish');
      await page.keyboard.press('Escape');
      assertEqual(await page.getByTestId('app-root').getAttribute('data-palette-open'), 'false', 'Escape closes the palette');
      assertEqual(await errorLedger(page), [], 'error ledger');
      if (errors.length) throw new Error(errors.join('\n'));
    },
  },
  {
    name: 'dark theme: the tokens switch, a paper scope stays light paper, the grid follows the border colour',
    async run({ page, base }) {
      const errors = watchErrors(page);
      await page.goto(base);
      await page.getByTestId('mode-switcher').waitFor();
      const probe = () =>
        page.evaluate(() => {
          let host = document.getElementById('token-probe');
          if (!host) {
            host = document.createElement('div');
            host.id = 'token-probe';
            host.innerHTML =
              '<div id="outside" class="bg-surface text-ink border border-border"></div>' +
              '<div class="paper-scope"><div id="paper" class="bg-surface-muted text-ink border border-border">' +
              '<span id="checker" class="image-checker">x</span><span id="badge" class="image-name-badge">x</span></div></div>' +
              '<div id="grid" class="canvas-grid" style="width:48px;height:48px"></div>';
            document.body.appendChild(host);
          }
          const cs = (id) => getComputedStyle(document.getElementById(id));
          return {
            body: getComputedStyle(document.body).backgroundColor,
            outside: [cs('outside').backgroundColor, cs('outside').color],
            paper: [cs('paper').backgroundColor, cs('paper').color, cs('paper').borderTopColor],
            hidden: [cs('checker').display, cs('badge').display],
            grid: [cs('grid').backgroundImage, cs('grid').backgroundSize],
          };
        });

      const light = await probe();
      assertEqual(light.body, 'rgb(255, 255, 255)', 'light body');
      assertEqual(light.outside, ['rgb(255, 255, 255)', 'rgb(24, 24, 27)'], 'light surface and ink');
      assertEqual(light.paper, ['rgb(244, 245, 247)', 'rgb(24, 24, 27)', 'rgb(229, 231, 235)'], 'light paper');

      await page.evaluate(() => document.documentElement.classList.add('dark'));
      const dark = await probe();
      assertEqual(dark.body, 'rgb(24, 24, 27)', 'dark body');
      assertEqual(dark.outside, ['rgb(24, 24, 27)', 'rgb(250, 250, 250)'], 'dark surface and ink');
      assertEqual(dark.paper, ['rgb(244, 245, 247)', 'rgb(24, 24, 27)', 'rgb(229, 231, 235)'], 'paper in the dark theme');
      assertEqual(dark.hidden, ['none', 'none'], 'checkerboard and name badge inside paper');
      assertEqual(dark.grid[1], '24px 24px', 'grid spacing');
      // The dot is the border token at 75 %: #e5e7eb in light, #3f3f46 in dark.
      const dot = (image) => image.match(/color\(srgb ([\d.]+) ([\d.]+) ([\d.]+) \/ ([\d.]+)\)/)?.slice(1).map(Number);
      const lightDot = dot(light.grid[0]);
      const darkDot = dot(dark.grid[0]);
      if (!lightDot || !darkDot) throw new Error(`grid images ${light.grid[0]} / ${dark.grid[0]}`);
      const rgb = (d) => d.slice(0, 3).map((v) => Math.round(v * 255));
      assertEqual([rgb(lightDot), lightDot[3]], [[229, 231, 235], 0.75], 'light grid dot');
      assertEqual([rgb(darkDot), darkDot[3]], [[63, 63, 70], 0.75], 'dark grid dot');

      // The opacity suffix mixes the token with transparent.
      const mixed = await page.evaluate(() => {
        const el = document.createElement('div');
        el.className = 'bg-surface/85';
        document.body.appendChild(el);
        return getComputedStyle(el).backgroundColor;
      });
      if (!/0\.85\)$/.test(mixed)) throw new Error(`bg-surface/85 computes to ${mixed}`);
      if (errors.length) throw new Error(errors.join('\n'));
    },
  },
  {
    name: 'a render error replaces the page by the recovery screen and records one "react" entry',
    async run({ page, base }) {
      await page.goto(base);
      await page.getByTestId('mode-switcher').waitFor();
      await page.evaluate(() => window.dispatchEvent(new Event('velmora-automation:render-fault')));
      await page.getByText('界面出了点问题').waitFor();
      if (await page.getByTestId('mode-switcher').count()) throw new Error('the mode switcher is still shown');
      await page.getByRole('button', { name: '复制诊断信息' }).waitFor();
      await page.getByRole('button', { name: '重开' }).waitFor();
      const ledger = await errorLedger(page);
      assertEqual(
        ledger.map((e) => [e.kind, e.message, e.count]),
        [['react', 'forced render error', 1]],
        'ledger entries',
      );
      await page.getByRole('button', { name: '重开' }).click();
      await page.getByTestId('mode-switcher').waitFor();
    },
  },
  {
    name: 'without the root element nothing renders and the ledger records the window error',
    async run({ page, base }) {
      await page.route(`${base}/`, async (route) => {
        const response = await route.fetch();
        const html = (await response.text()).replace(/<div id="root"[^>]*><\/div>/, '');
        await route.fulfill({ response, body: html });
      });
      await page.goto(`${base}/`);
      await page.waitForFunction(() => localStorage.getItem('velmora-error-log') !== null);
      const ledger = await errorLedger(page);
      if (ledger.length !== 1 || ledger[0].kind !== 'window' || !ledger[0].message.includes('#root 未找到，index.html 与 main 不同步')) {
        throw new Error(`ledger ${JSON.stringify(ledger)}`);
      }
      assertEqual(await page.locator('body *:not(script)').count(), 0, 'elements rendered');
    },
  },
];

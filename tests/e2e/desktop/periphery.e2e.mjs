// The about dialog and the display popover in the real window: what they
// show, how they close, and a screenshot of each kept as an artefact.
import { mkdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { toolbarButton } from './toolbar_support.mjs';

const artifacts = process.env.VELMORA_ARTIFACTS ?? '/tmp';

async function text(app, selector) {
  return (await app.$(selector)).getText();
}

async function toWritingMode(app) {
  const root = await app.$('[data-testid="app-root"]');
  await root.waitForExist({ timeout: 10000 });
  await app.keys(['Control', '2']);
  await app.waitUntil(async () => (await root.getAttribute('data-shell-mode')) === 'writing', {
    timeout: 5000,
    timeoutMsg: 'writing mode after Ctrl+2',
  });
  await (await app.$('[data-testid="toolbar"]')).waitForExist({ timeout: 5000 });
}

async function shot(app, assert, name) {
  mkdirSync(artifacts, { recursive: true });
  const file = join(artifacts, name);
  // Let the last change reach the screen before it is photographed.
  await app.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50))));
  await app.saveScreenshot(file);
  assert(statSync(file).size > 1000, `screenshot ${file} written`);
}

export const tests = [
  {
    name: 'about dialog: version, ledger totals, clearing, account form, update button; Escape closes it',
    async run({ openApp, assert, assertEqual }) {
      const app = await openApp();
      try {
        await toWritingMode(app);
        // Two occurrences of one error and one of another, recorded through the page's own ledger.
        await app.execute(() => {
          window.localStorage.removeItem('velmora-error-log');
          window.dispatchEvent(new ErrorEvent('error', { message: 'probe failure A' }));
          window.dispatchEvent(new ErrorEvent('error', { message: 'probe failure A' }));
          window.dispatchEvent(new ErrorEvent('error', { message: 'probe failure B' }));
        });
        // Off by default: switched on in the customisation panel.
        await (await toolbarButton(app, 'about', '关于 / 诊断')).click();
        const dialog = await app.$('[data-testid="about-dialog"]');
        await dialog.waitForExist({ timeout: 5000 });

        assertEqual(await text(app, '#about-heading'), 'Vel Velmora', 'heading');
        assert((await dialog.getText()).includes('版本 2.1.1'), 'version line');
        assertEqual(await text(app, '[data-testid="about-error-totals"]'), '3 次 / 2 类', 'ledger totals');
        assert((await text(app, '[data-testid="about-error-last"]')).startsWith('最近一次 '), 'last occurrence line');
        const panel = await app.$('[data-testid="account-panel"]');
        assert((await panel.getText()).includes('没有账号？去注册'), 'account form shown while signed out');
        const update = await app.$('//button[normalize-space()="检查更新"]');
        assert(await update.isExisting(), 'update button');

        await shot(app, assert, 'velmora-about-dialog.png');

        await (await app.$('//button[normalize-space()="清空记录"]')).click();
        assertEqual(await text(app, '[data-testid="about-error-totals"]'), '没有记录到错误', 'totals after clearing');
        assert(!(await (await app.$('[data-testid="about-error-last"]')).isExisting()), 'no last line after clearing');

        await app.keys(['Escape']);
        await dialog.waitForExist({ timeout: 5000, reverse: true });
        // The next tests start from the default toolbar.
        await app.execute(() => window.localStorage.removeItem('markdown-toolbar-config'));
      } finally {
        await app.deleteSession();
      }
    },
  },
  {
    name: 'display popover: a size keeps it open, the width toggle closes it; the theme button switches the tokens',
    async run({ openApp, assert, assertEqual }) {
      const app = await openApp();
      try {
        await toWritingMode(app);
        const aa = await app.$('button[aria-label="字号与字体"]');
        await aa.click();
        const popover = await app.$('[data-testid="display-popover"]');
        await popover.waitForExist({ timeout: 5000 });
        const content = await popover.getText();
        for (const word of ['系统默认', '等宽', '衬线', '思源宋体', '限制行宽（阅读感更好）', '代码高亮', 'One Dark']) {
          assert(content.includes(word), `popover offers ${word}`);
        }

        await (await popover.$('//button[normalize-space()="18"]')).click();
        assert(await popover.isExisting(), 'a size leaves the popover open');
        assertEqual(await (await popover.$('//button[normalize-space()="18"]')).getAttribute('aria-pressed'), 'true', '18 marked');
        await (await popover.$('//button[contains(., "One Dark")]')).click();
        assert(await popover.isExisting(), 'a highlight theme leaves the popover open');
        assertEqual(
          await app.execute(() => window.localStorage.getItem('markdown-highlight-theme')),
          'one-dark',
          'highlight theme stored',
        );

        await shot(app, assert, 'velmora-display-popover.png');

        await (await popover.$('//button[normalize-space()="限制行宽（阅读感更好）"]')).click();
        await popover.waitForExist({ timeout: 5000, reverse: true });

        // light -> dark: the class goes on the document element and the surface token follows.
        // [theme attribute, dark class, stored mode, body background]
        const themeNow = () =>
          app.execute(() => [
            document.documentElement.dataset.theme,
            document.documentElement.classList.contains('dark'),
            window.localStorage.getItem('velmora-theme'),
            getComputedStyle(document.body).backgroundColor,
          ]);
        const themeButton = await app.$('button[aria-label="明暗"]');
        assertEqual((await themeNow())[0], 'light', 'a fresh profile starts light');
        await themeButton.click();
        assertEqual(await themeNow(), ['dark', true, 'dark', 'rgb(24, 24, 27)'], 'after one step');
        await shot(app, assert, 'velmora-writing-dark.png');
        // dark -> system -> light, so later runs start where this one did.
        await themeButton.click();
        assertEqual((await themeNow())[2], 'system', 'after two steps');
        await themeButton.click();
        assertEqual(await themeNow(), ['light', false, 'light', 'rgb(255, 255, 255)'], 'after three steps');
      } finally {
        await app.deleteSession();
      }
    },
  },
];

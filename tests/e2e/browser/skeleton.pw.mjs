export const tests = [
  {
    name: 'the page starts in a plain browser, without the host bridge',
    async run({ page, base }) {
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      await page.goto(base);
      await page.getByTestId('app-root').waitFor();
      const title = await page.title();
      if (!/Vel Velmora v2\.1\.1$/.test(title)) throw new Error(`title ${title}`);
      const bridge = await page.evaluate(() => '__VELMORA_IPC__' in window);
      if (bridge) throw new Error('a plain browser has no host bridge');
      if (errors.length) throw new Error(errors.join('\n'));
    },
  },
];

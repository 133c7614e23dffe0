export const tests = [
  {
    name: 'the page starts in a plain browser and says so',
    async run({ page, base }) {
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      await page.goto(base);
      await page.getByTestId('product-title').waitFor();
      const title = await page.title();
      if (title !== 'Vel Velmora') throw new Error(`title ${title}`);
      const home = await page.getByTestId('home-dir').textContent();
      if (home !== '浏览器模式') throw new Error(`home-dir text ${home}`);
      if (errors.length) throw new Error(errors.join('\n'));
    },
  },
];

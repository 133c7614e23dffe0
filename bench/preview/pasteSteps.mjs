// The steps of a 1 MB paste into the writing editor, shared by the paste
// benchmark (paste.mjs) and its timeline (timeline.mjs): the seven shapes,
// the mode switch, emptying the editor, and one paste timed frame by frame.
const size = 1024 * 1024;
const fill = (unit) => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
export const shapes = {
  paragraphs: fill('这是一段普通的文字，后面跟着一个空行。Plain words follow.\n\n'),
  'one paragraph': fill('一行接一行的文字，中间没有空行 '),
  list: fill('- 列表里的一项，带一点 **加粗** 的字\n'),
  'quote and list': fill('> - '),
  table: `| 名称 | 数量 | 备注 |\n| --- | --- | --- |\n${fill('| 苹果 | 12 | 新鲜的水果 |\n')}`,
  code: `\`\`\`js\n${fill('const value = compute(1, "text"); // 注释\n')}\n\`\`\`\n`,
  headings: fill('## 小标题\n\n正文一句。\n\n'),
};
export const content = '[data-testid="markdown-editor"] [aria-label="Markdown 正文"]';
const editorValue = () => window.__velmoraAutomation.editor()?.el?.value ?? '';

/** Switches the writing layout by its button's label ("分屏": with the preview, "编辑": without). */
export async function mode(app, label) {
  await app.execute((label) => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === label);
    button?.click();
  }, label);
}

export async function clear(app) {
  const editor = await app.$(content);
  await editor.click();
  await app.keys(['Control', 'a']);
  await app.keys(['Delete']);
  await app.waitUntil(async () => (await app.execute(editorValue)) === '', { timeout: 120000, interval: 200 });
  // The preview and the word count follow the emptied text first.
  await new Promise((r) => setTimeout(r, 1500));
}

/**
 * The page's side of one paste (self-contained: it runs in the page): pastes
 * `text` and a marker after it, then sets `window.__benchGap` to the longest
 * frame gap once the editor shows the marker, the conversion's answer has
 * come, the preview (when open) has it all, and one more second passed; with
 * `keep`, with every frame's time too
 * (the page's clock). Where no WebDriver session gives the editor's text, the
 * editor counts as showing it eight seconds after the paste.
 */
export function pageSide(text, withPreview, selector, keep) {
  const marker = 'ENDOFPASTE';
  window.__benchGap = null;
  const content = document.querySelector(selector);
  let last = performance.now();
  let longest = 0;
  let settledAt = null;
  let frames = 0;
  let shown = false;
  let pastedAt = 0;
  const times = [];
  const editorShows = () => {
    const automation = window.__velmoraAutomation;
    if (!automation) return performance.now() - pastedAt > 8000;
    return automation.editor()?.el?.value.includes(marker) ?? false;
  };
  // The text of the preview's last piece, which ends with the marker once the
  // preview has it all (in a plain block of its own or not). Reading all of
  // the preview's text instead cost the preview's side tens of milliseconds a
  // frame once its page was long.
  const lastPiece = (preview) => {
    let node = preview.contentDocument?.body?.lastElementChild;
    while (node?.localName === 'div' && node.attributes.length === 0 && node.lastElementChild) node = node.lastElementChild;
    return node?.textContent ?? '';
  };
  // The conversion's answer reached the page (the status bar's count is
  // worked out with it) on either side: the page takes it whether the
  // preview is open or not, and a paste is not settled before it.
  const count = () => document.querySelector('[data-testid="status-chars"]')?.textContent;
  let countBefore = null;
  const converted = () => count() !== countBefore;
  const frame = (t) => {
    longest = Math.max(longest, t - last);
    last = t;
    if (keep) times.push(t);
    // The editor's text, read now and then: reading it is not free.
    if (!shown && frames++ % 10 === 0) shown = editorShows();
    const preview = document.querySelector('[data-testid="preview-frame"]');
    const filled = !withPreview || (preview && !preview.hasAttribute('data-filling') && lastPiece(preview).includes(marker));
    if (shown && converted() && filled) settledAt ??= t;
    else settledAt = null;
    if (settledAt !== null && t - settledAt > 1000) window.__benchGap = keep ? { longest, times } : longest;
    else requestAnimationFrame(frame);
  };
  const data = new DataTransfer();
  data.setData('text/plain', `${text}\n\n${marker}\n`);
  requestAnimationFrame((t) => {
    last = t;
    pastedAt = performance.now();
    countBefore = count();
    if (keep) times.push(t);
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    requestAnimationFrame(frame);
  });
}

/** Pastes `text` (pageSide) and resolves with the longest frame gap until settled. */
export async function paste(app, text, withPreview) {
  await app.execute(pageSide, text, withPreview, content, false);
  for (const end = Date.now() + 20 * 60_000; ; ) {
    const gap = await app.execute(() => window.__benchGap).catch(() => null);
    if (typeof gap === 'number') return gap;
    if (Date.now() > end) throw new Error('the paste did not settle');
    await new Promise((r) => setTimeout(r, 100));
  }
}

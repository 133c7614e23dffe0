// The "AI 出图" panel in the real window against a copy of the stand-in
// pipeline project: the readiness check, a one-sentence run followed live
// (its log and steps while it runs), its image among the outputs, put into the
// document and onto the canvas; a failing run with its failure text; and a run
// whose panel was closed still finishing its task and placing its image. A
// Python slow to answer is slow, not missing; the built-in pipeline leaves its
// own folder as it was; a picture from the workbench's panel says where it
// went; a data: picture on the canvas, and one from a web server that sends
// no cross-origin headers, is upscaled through a file.
import { createServer } from 'node:http';
import { cpSync, existsSync, lstatSync, mkdtempSync, readdirSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { layout, openBoard, rootOrigin, stored } from './canvas_support.mjs';
import { clickButton as clickIn, closeForGood, editorText, freshStorage, sessionWindow } from './lifecycle_support.mjs';
import { noisePng, pngSize } from './png.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const standIn = resolve(here, '../../../tools/ai-image-pipeline');
const panelSelector = '[data-testid="ai-image-panel"]';

/** A copy of the stand-in project, so runs write nowhere in the source tree. */
function projectCopy() {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-panel-'));
  cpSync(standIn, dir, { recursive: true, filter: (p) => !/\/(jobs|output|__pycache__)(\/|$)/.test(p.slice(standIn.length)) });
  return dir;
}

/** Makes the copy's first step of an "auto" run wait, so a run is still going when the test acts. */
function slowFirstStep(root, seconds) {
  const script = join(root, 'scripts', 'auto_job.py');
  writeFileSync(script, `import time; time.sleep(${seconds})\n` + readFileSync(script, 'utf8'));
}

async function waitFor(app, what, cond, timeout = 30000) {
  let last;
  try {
    await app.waitUntil(
      async () => {
        last = await cond();
        return !!last;
      },
      { timeout, interval: 100 },
    );
  } catch {
    const panel = await app.execute(() => document.querySelector('[data-testid="ai-image-panel"]')?.innerText ?? '(no panel)');
    throw new Error(`timed out waiting for ${what}; last: ${JSON.stringify(last)}; panel: ${panel}`);
  }
  return last;
}

const text = (app, selector) =>
  app.execute((s) => {
    const el = document.querySelector(s);
    return el ? el.textContent : null;
  }, selector);

/** A button of the panel unless another scope is named. */
const clickButton = (app, label, within = panelSelector) => clickIn(app, label, within);

/** Sets a field the way typing does: React hears an input event with the new value. */
async function typeInto(app, label, value) {
  const input = await app.$(`${panelSelector} [aria-label="${label}"]`);
  await input.click();
  await app.execute(
    (scope, label, value) => {
      const el = document.querySelector(`${scope} [aria-label="${label}"]`);
      const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
      Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    },
    panelSelector,
    label,
    value,
  );
}

async function openPanel(app) {
  await (await app.$('[data-testid="app-root"]')).waitForExist({ timeout: 10000 });
  await clickButton(app, '工作台', '[data-testid="mode-switcher"]');
  // The workbench's image card is one button.
  await (await app.$('[data-workbench-card="配图与长图"]')).waitForExist({ timeout: 10000 });
  await app.execute(() => document.querySelector('[data-workbench-card="配图与长图"]').click());
  await (await app.$(panelSelector)).waitForExist({ timeout: 5000 });
}

// Debian's own interpreter: a version manager's shim on the PATH can take longer
// to answer "--version" on a loaded machine than the host's probe waits.
const python = '/usr/bin/python3';

/** Points the panel at the folder and the interpreter: typed, then each field loses the focus and the check runs. */
async function useFolder(app, root) {
  for (const [label, value] of [['出图工程目录', root], ['Python（留空自动探测）', python]]) {
    await typeInto(app, label, value);
    await app.execute((s, l) => document.querySelector(`${s} [aria-label="${l}"]`).blur(), panelSelector, label);
  }
  return waitFor(app, 'the readiness label of the folder', async () => {
    const label = await text(app, '[data-testid="ai-image-readiness-label"]');
    return label && (label.startsWith('可出图') || label === '出图就绪') ? label : null;
  });
}

// Records, from inside the page, what the progress card showed while a run went on.
async function watchProgress(app) {
  await app.execute(() => {
    window.__progressSeen = [];
    const look = () => {
      const card = document.querySelector('[data-testid="pipeline-progress"]');
      if (!card) return;
      const pill = card.querySelector('[data-testid="pipeline-pill"]')?.textContent ?? '';
      const steps = card.querySelectorAll('[data-testid="pipeline-steps"] li').length;
      const lines = card.querySelectorAll('[data-testid="pipeline-log"] > div').length;
      const last = window.__progressSeen.at(-1);
      if (!last || last.pill !== pill || last.steps !== steps || last.lines !== lines) window.__progressSeen.push({ pill, steps, lines });
    };
    window.__progressObserver?.disconnect();
    window.__progressObserver = new MutationObserver(look);
    window.__progressObserver.observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

const progressSeen = (app) => app.execute(() => window.__progressSeen);

const storedJson = (app, key) => app.execute((k) => JSON.parse(localStorage.getItem(k) ?? 'null'), key);

async function canvasImages(app) {
  const workspace = await storedJson(app, 'velmora-workspace');
  return (workspace?.modules ?? []).filter((m) => m.kind === 'image');
}

/** The unsaved document as its autosave draft holds it (whichever editor is mounted). */
async function draftText(app) {
  const draft = await storedJson(app, 'velmora-draft-unsaved');
  const texts = [];
  const walk = (v) => {
    if (typeof v === 'string') texts.push(v);
    else if (v && typeof v === 'object') Object.values(v).forEach(walk);
  };
  walk(draft);
  return texts.join('\n');
}

export const tests = [
  {
    name: 'AI image panel: readiness, a one-sentence run followed live, its image listed, in the document and on the canvas',
    async run({ openApp, assert, assertEqual }) {
      const root = projectCopy();
      slowFirstStep(root, 1);
      const app = await openApp();
      try {
        await openPanel(app);
        await useFolder(app, root);
        assert((await text(app, '[data-testid="ai-image-readiness"]')).includes('Python 3.'), 'the Python version is shown');
        const before = (await canvasImages(app)).length;

        await typeInto(app, '一句话描述', '手工羊奶皂，100g 一块卖 39');
        await watchProgress(app);
        await clickButton(app, '生成');
        await waitFor(app, 'the run to end', async () => (await text(app, '[data-testid="pipeline-pill"]')) === '已完成', 180000);

        const seen = await progressSeen(app);
        const live = seen.filter((s) => s.pill === '进行中');
        assert(live.some((s) => s.steps >= 1 && s.lines >= 2), `steps and log lines were shown while running: ${JSON.stringify(seen)}`);
        const label = await text(app, '[data-testid="pipeline-label"]');
        assertEqual(label, '编排电商详情页 · 已完成', 'the last step, done');
        const artifact = await text(app, '[data-testid="pipeline-artifact"]');
        assert(/产物：.+\.png/.test(artifact), `the run's image is named: ${artifact}`);

        // After a successful run the image is placed on the canvas and the shell goes to publish.
        const placed = await waitFor(app, 'the image on the canvas', async () => {
          const images = await canvasImages(app);
          return images.length > before ? images.at(-1) : null;
        });
        assert(placed.src.startsWith(root + '/output/') && placed.src.endsWith('.png'), `placed from the run's folder: ${placed.src}`);
        assertEqual(await app.execute(() => document.querySelector('[data-testid="app-root"]').dataset.shellMode), 'publish', 'shell mode');

        await clickButton(app, '产物');
        const card = await waitFor(app, 'the output card', () =>
          app.execute((path) => !!document.querySelector(`[data-testid="ai-image-output"][data-path="${CSS.escape(path)}"]`), placed.src),
        );
        assert(card, 'the run image is among the outputs');
        await app.execute((path) => {
          const card = document.querySelector(`[data-testid="ai-image-output"][data-path="${CSS.escape(path)}"]`);
          [...card.querySelectorAll('button')].find((b) => b.textContent === '插入正文').click();
        }, placed.src);
        const name = placed.src.split('/').pop().replace(/\.png$/, '');
        const link = `![${name}](<${placed.src}>)`;
        await waitFor(app, 'the image link in the document', async () => (await draftText(app)).includes(link), 15000);

        await clickButton(app, '关闭');
        await (await app.$(panelSelector)).waitForExist({ reverse: true, timeout: 5000 });
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'AI image panel: a failing run shows its failure; a run whose panel was closed still finishes its task',
    async run({ openApp, assert, assertEqual }) {
      const root = projectCopy();
      const app = await openApp();
      try {
        await openPanel(app);
        await useFolder(app, root);
        await typeInto(app, '一句话描述', '博物馆研学一日');
        await clickButton(app, '生成');
        await waitFor(app, 'the first run to end', async () => (await text(app, '[data-testid="pipeline-pill"]')) === '已完成', 180000);

        // A job that is gone by the time it is rendered.
        await clickButton(app, '长图渲染');
        const job = await waitFor(app, 'a job to choose', () =>
          app.execute(() => [...document.querySelectorAll('select[aria-label="任务（jobs 目录）"] option')].map((o) => o.value).find((v) => v !== '')),
        );
        await app.execute((value) => {
          const select = document.querySelector('select[aria-label="任务（jobs 目录）"]');
          Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, value);
          select.dispatchEvent(new Event('change', { bubbles: true }));
        }, job);
        unlinkSync(join(root, job));
        await clickButton(app, '渲染电商详情');
        // The failure marker turns the pill red while the run still goes on; its end finishes the task.
        const failedTask = await waitFor(
          app,
          'the failed task',
          () => app.execute(() => document.querySelector('[data-ai-task-state="failed"]')?.textContent ?? null),
          180000,
        );
        assert(failedTask.includes('退出码 1'), `the task says why: ${failedTask}`);
        assertEqual(await text(app, '[data-testid="pipeline-pill"]'), '出错', 'the pill');
        const red = await app.execute(() =>
          [...document.querySelectorAll('[data-testid="pipeline-log"] > div')].filter((d) => d.className.includes('text-red')).map((d) => d.textContent),
        );
        assert(red.some((line) => line.includes('[错误]') && line.includes('找不到任务文件')), `the failure line in red: ${JSON.stringify(red)}`);
        const output = await waitFor(app, 'the final output', () =>
          app.execute(() => document.querySelector('[data-testid="ai-image-output-text"]')?.textContent ?? null),
        );
        assert(output.trimEnd().endsWith('退出码 1'), `the full output ends with the exit code: ${output}`);

        // A slow run, and the panel closed while it goes on.
        slowFirstStep(root, 3);
        await clickButton(app, '一句话出图');
        const before = (await canvasImages(app)).length;
        await clickButton(app, '生成');
        await waitFor(app, 'the running task', () => app.execute(() => !!document.querySelector('[data-ai-task-state="running"]')));
        await clickButton(app, '关闭');
        await (await app.$(panelSelector)).waitForExist({ reverse: true, timeout: 5000 });
        await waitFor(
          app,
          'the task of the closed panel to finish',
          () => app.execute(() => document.querySelectorAll('[data-ai-task-state="done"]').length >= 2 && !document.querySelector('[data-ai-task-state="running"]')),
          180000,
        );
        const images = await waitFor(app, 'its image on the canvas', async () => {
          const all = await canvasImages(app);
          return all.length > before ? all : null;
        });
        assert(images.at(-1).src.startsWith(root + '/output/'), `placed: ${images.at(-1).src}`);

        // Opened again, the panel is idle and knows nothing of that run.
        await openPanel(app);
        assertEqual(await app.execute(() => !!document.querySelector('[data-testid="ai-image-log-area"]')), false, 'no log in a new panel');
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a Python that takes 6 s to answer is slow, not missing, and the window answers meanwhile; checked again it is found, "Python" shown once',
    async run({ openApp, assert, assertEqual }) {
      const root = projectCopy();
      const dir = mkdtempSync(join(tmpdir(), 'velmora-slow-python-'));
      const marker = join(dir, 'warmed');
      const slowPython = join(dir, 'python');
      // A version manager's shim: slow the first time, quick once warmed.
      writeFileSync(
        slowPython,
        `#!/bin/sh\nif [ "$1" = --version ]; then\n  if [ ! -e '${marker}' ]; then touch '${marker}'; sleep 6; fi\n  echo 'Python 3.11.7'\n  exit 0\nfi\nexec ${python} "$@"\n`,
        { mode: 0o755 },
      );
      const app = await openApp();
      try {
        await (await app.$('[data-testid="app-root"]')).waitForExist({ timeout: 10000 });
        const check = await app.executeAsync((program, done) => {
          const ipc = window.__velmoraBridge;
          const seen = [];
          const detect = ipc.invoke('ai_image_detect', { python: program }).then((r) => {
            seen.push('check');
            return r;
          });
          // A command answered on the main thread, sent while the check waits on the slow Python.
          ipc.invoke('ai_image_list_outputs', { root: '/nonexistent' }).then(() => seen.push('other command'));
          detect.then((r) => done({ seen, r }), (e) => done({ seen, e: String(e) }));
        }, slowPython);
        assertEqual(check.seen, ['other command', 'check'], 'the window answered while the check waited');
        assertEqual([check.r.python, check.r.python_slow, check.r.ready], ['', slowPython, false], 'slow, not missing');
        assert(check.r.hint.startsWith(`Python 回得太慢：${slowPython} 超过 5 秒没回版本号`), `the hint: ${check.r.hint}`);

        // The panel, with a cold shim again.
        rmSync(marker, { force: true });
        await app.execute((c) => localStorage.setItem('velmora-ai-config', c), JSON.stringify({ pipelineRoot: root, python: slowPython }));
        await openPanel(app);
        await waitFor(app, 'the slow answer', async () => (await text(app, '[data-testid="ai-image-readiness-label"]')) === 'Python 响应慢');
        const marks = () => app.execute(() => [...document.querySelectorAll('[data-testid="ai-image-readiness"] [data-status-dot]')].map((d) => d.textContent));
        assertEqual((await marks())[0], 'Python 响应慢', 'the mark');
        const gate = await text(app, '[data-testid="ai-image-auto-gate"]');
        assert(gate.startsWith(`Python（${slowPython}）回版本号太慢，不是没装。`) && gate.endsWith('重新体检'), `the gate: ${gate}`);
        await clickButton(app, '重新体检', '[data-testid="ai-image-auto-gate"]');
        await waitFor(app, 'the Python found', async () => (await marks())[0] === 'Python 3.11.7');
        const label = await text(app, '[data-testid="ai-image-readiness-label"]');
        assert(label.startsWith('可出图') || label === '出图就绪', `ready now: ${label}`);
      } finally {
        await app.deleteSession();
        rmSync(root, { recursive: true, force: true });
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'the built-in pipeline runs in the writer\'s data folder and leaves its own folder as it was; "插入正文" from the workbench\'s panel says where the picture went',
    async run({ openApp, assert, assertEqual }) {
      // Every entry of the built-in folder with its size and time: a run must change none.
      const tree = (top) => {
        const out = [];
        const walk = (d) => {
          for (const name of readdirSync(d).sort()) {
            const p = join(d, name);
            const st = lstatSync(p);
            out.push(`${p.slice(top.length)} ${st.isDirectory() ? 'dir' : st.size} ${st.mtimeMs}`);
            if (st.isDirectory()) walk(p);
          }
        };
        walk(top);
        return out;
      };
      const before = tree(standIn);
      const work = join(process.env.XDG_DATA_HOME, 'com.korvelle', 'ai-image-pipeline');
      rmSync(work, { recursive: true, force: true });
      await freshStorage(openApp);
      const app = await openApp();
      const { pid } = await sessionWindow();
      try {
        await openPanel(app);
        await typeInto(app, 'Python（留空自动探测）', python);
        await app.execute((s) => document.querySelector(`${s} [aria-label="Python（留空自动探测）"]`).blur(), panelSelector);
        const builtin = await waitFor(app, 'the built-in folder', () => text(app, '[data-testid="ai-image-builtin"]'));
        assertEqual(builtin, `内置：${work}打开`, 'the built-in pipeline is named by the folder it works in');
        await waitFor(app, 'ready', async () => ((await text(app, '[data-testid="ai-image-readiness-label"]')) ?? '').startsWith('可出图'));
        await typeInto(app, '一句话描述', '白瓷马克杯，350ml');
        await clickButton(app, '生成');
        await waitFor(app, 'the run to end', async () => (await text(app, '[data-testid="pipeline-pill"]')) === '已完成', 180000);
        const outputs = readdirSync(join(work, 'output'));
        assert(outputs.some((n) => n.endsWith('.png')), `the image is in the data folder: ${outputs}`);
        assert(readdirSync(join(work, 'jobs')).some((n) => n.endsWith('.json')), 'and its job');
        assertEqual(tree(standIn), before, 'the built-in folder is left as it was');

        // The run placed its image on the canvas; back on the workbench, the panel again, the picture into the document.
        await openPanel(app);
        await clickButton(app, '产物');
        const card = await waitFor(app, 'the output card', () =>
          app.execute(() => document.querySelector('[data-testid="ai-image-output"]')?.dataset.path ?? null),
        );
        assert(card.startsWith(join(work, 'output') + '/'), `listed from the data folder: ${card}`);
        await app.execute(() =>
          [...document.querySelector('[data-testid="ai-image-output"]').querySelectorAll('button')].find((b) => b.textContent === '插入正文').click(),
        );
        const name = card.split('/').pop().replace(/\.[A-Za-z0-9]+$/, '');
        assertEqual(
          await waitFor(app, 'the notice', () => text(app, '[data-testid="ai-image-output-notice"]')),
          `已把图片「${name}」加到文档末尾，并切到了「文档」`,
          'the panel says what happened and where',
        );
        await clickButton(app, '关闭');
        const shown = await waitFor(app, 'the writing mode with the picture', async () => {
          const mode = await app.execute(() => document.querySelector('[data-testid="app-root"]')?.dataset.shellMode);
          const textNow = await editorText(app);
          return mode === 'writing' && textNow?.endsWith(`![${name}](<${card}>)\n`) ? textNow : null;
        });
        assert(shown.length > 0, 'the document ends with the picture');
      } finally {
        await closeForGood(app, pid);
        rmSync(work, { recursive: true, force: true });
      }
    },
  },
  {
    name: '"放大清晰化" on a data: picture and on a web picture whose server sends no cross-origin headers goes through a file: the sharper copy lands beside it',
    async run({ openApp, assert, assertEqual }) {
      const root = projectCopy();
      const picture = noisePng(260, 260);
      const seen = [];
      // A picture host as most are: no Access-Control-Allow-Origin, so the page may show the picture but not read it.
      const server = createServer((req, res) => {
        seen.push({ url: req.url, cookie: req.headers.cookie });
        if (req.url === '/moved') {
          res.writeHead(302, { Location: '/cdn/photo' });
          res.end();
          return;
        }
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
        res.end(picture);
      });
      await new Promise((done) => server.listen(0, '127.0.0.1', done));
      const sources = [
        ['网上的图', `data:image/png;base64,${picture.toString('base64')}`],
        ['外链的图', `http://127.0.0.1:${server.address().port}/moved`],
      ];
      assert(sources[0][1].length > 200 * 1024, 'larger than one argument may be');
      try {
        for (const [title, src] of sources) {
          const ws = layout({ modules: [{ id: 'image-1', kind: 'image', title, x: 100, y: 100, w: 300, h: 300, z: 1, src, alt: '' }] });
          const { app, pid } = await openBoard(openApp, ws);
          try {
            await app.execute((c) => localStorage.setItem('velmora-ai-config', c), JSON.stringify({ pipelineRoot: root, python }));
            const o = await rootOrigin(app);
            await app.action('pointer').move({ origin: 'viewport', x: Math.round(o.x + 250), y: Math.round(o.y + 250) }).down().up().perform();
            await waitFor(app, 'the enhance button of the selected image', () => app.execute(() => !!document.querySelector('[data-corner-enhance]')));
            await app.execute(() => document.querySelector('[data-corner-enhance]').click());
            const copy = await waitFor(
              app,
              `the sharper copy of ${title}`,
              async () => (await stored(app)).modules.find((m) => m.id !== 'image-1' && m.kind === 'image') ?? null,
              180000,
            );
            assert(copy.src.startsWith(`${root}/outputs/upscale-${title}-`) && copy.src.endsWith('.png'), `the copy's file: ${copy.src}`);
            assert(existsSync(copy.src), 'written');
            assertEqual(pngSize(readFileSync(copy.src)), { width: 520, height: 520 }, 'twice the size');
            assertEqual(copy.title, `${title}·清晰版`, 'named after the module');
            assertEqual((await stored(app)).modules.find((m) => m.id === 'image-1').src, src, 'the source module is unchanged');
          } finally {
            await closeForGood(app, pid);
          }
        }
        assert(seen.some((r) => r.url === '/cdn/photo'), `the redirect to the picture was followed: ${JSON.stringify(seen)}`);
        assert(seen.every((r) => r.cookie === undefined), 'no cookie sent');
      } finally {
        server.closeAllConnections();
        server.close();
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
];

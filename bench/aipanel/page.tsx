// The benchmark page: the AI image panel with the task strip, as the root
// component mounts them, during a run whose log lines arrive from a stand-in
// of the host's bridge; and the reference, a plain list element that gets one
// item per line through the same subscription. Lines are delivered as the host
// delivers them: a batch every 200 ms, each line an event (a task) of its own.
import '../../web/styles/index.css';
import { detectAnswer, fileEntry, installPipelineHost } from '../../web/ai/testing/pipelineHost';

const host = installPipelineHost({
  ai_image_detect: () => detectAnswer(),
  ai_image_list_jobs: () => [],
  ai_image_list_outputs: () => [fileEntry('/pipe/output/a.png', 1)],
});

// Imported only now: the gateway decides once, when it loads, that a host is there.
const [{ createRoot }, { useAiTasks, TaskBar, AiImagePanel, listenPipelineLog }, { createElement: h, useEffect }] = await Promise.all([
  import('react-dom/client'),
  import('../../web/ai'),
  import('react'),
]);

/** Lines like a pipeline's: step commands, progress text, a few image names and error-stream notes. */
function logLine(k: number): string {
  if (k % 97 === 0) return `$ python scripts/${['auto_job', 'render_product_page', 'thumb', 'upscale'][(k / 97) % 4]}.py --job jobs/job-${k}.json --out output/job-${k}.png`;
  if (k % 211 === 0) return `产物：\`output/job-${k}.png\``;
  if (k % 53 === 0) return `[warn] 采样步数 ${k % 40} / 40，显存占用 ${(k % 7) + 3}.2 GB，继续等待 ComfyUI 返回`;
  return `step ${k}: progress ${(k * 37) % 100}% sampler=euler cfg=7.0 seed=${(k * 7919) % 100000} elapsed=${(k / 10).toFixed(1)}s`;
}

const root = createRoot(document.getElementById('root') as HTMLElement);
let finishRun: (() => void) | null = null;

function PanelBench({ onReady }: { onReady: () => void }) {
  const tasks = useAiTasks();
  useEffect(() => onReady(), [onReady]);
  return h(
    'div',
    { className: 'flex h-full flex-col' },
    h(TaskBar, { tasks: tasks.list, onCancel: (id: string) => tasks.finish(id, 'canceled', '已取消'), onRemove: tasks.remove, onClearFinished: tasks.clearFinished }),
    h(AiImagePanel, {
      onClose: () => {},
      onInsertImage: () => {},
      onPlaceOnCanvas: () => {},
      onPreviewOnCanvas: () => {},
      onTaskStart: tasks.start,
      onTaskProgress: (id: string | null, patch: { snippet?: string }) => id !== null && tasks.patch(id, patch),
      onTaskFinish: tasks.finish,
    }),
  );
}

const until = async (test: () => boolean) => {
  while (!test()) await new Promise((r) => setTimeout(r, 10));
};
const idle = () => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 300))));

let longTasks: number[] = [];
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longTasks.push(entry.duration);
}).observe({ type: 'longtask', buffered: false });

let unlistenList: (() => void) | null = null;

const bench = {
  /** The panel open, a run started and waiting for its lines. */
  async mountPanel() {
    host.answers.ai_image_run = () =>
      new Promise((resolve) => {
        finishRun = () => resolve({ ok: true, code: 0, stdout: '', stderr: '', timed_out: false });
      });
    await new Promise<void>((ready) => root.render(h(PanelBench, { onReady: ready })));
    await until(() => !!document.querySelector('[data-testid="ai-image-builtin"]'));
    const brief = document.querySelector('textarea[aria-label="一句话描述"]') as HTMLTextAreaElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')?.set;
    setValue?.call(brief, '手工羊奶皂，100g 一块卖 39');
    brief.dispatchEvent(new Event('input', { bubbles: true }));
    await idle();
    (Array.from(document.querySelectorAll('button')).find((b) => b.textContent === '生成') as HTMLButtonElement).click();
    await until(() => host.subscriptions() === 1);
    await idle();
  },
  /** A plain list that takes one item per line through the same subscription. */
  async mountList() {
    root.render(h('ul', { id: 'plain', className: 'h-full overflow-auto font-mono text-[10px]' }));
    await until(() => !!document.getElementById('plain'));
    const list = document.getElementById('plain') as HTMLUListElement;
    unlistenList = await listenPipelineLog(({ line }) => {
      const item = document.createElement('li');
      item.textContent = line;
      list.append(item);
    });
    await idle();
  },
  async unmount() {
    finishRun?.();
    finishRun = null;
    unlistenList?.();
    unlistenList = null;
    await idle();
    root.render(h('div'));
    await idle();
  },
  /** `count` lines at `perSecond`, a batch every 200 ms; resolves once the page is idle again. */
  async burst(count: number, perSecond: number) {
    longTasks = [];
    const perBatch = Math.max(1, Math.round((perSecond * 200) / 1000));
    const channel = new MessageChannel();
    let next = 0;
    channel.port1.onmessage = (e) => host.emit(logLine(e.data as number), (e.data as number) % 5 === 0 ? 'err' : 'out');
    const started = performance.now();
    while (next < count) {
      const end = Math.min(count, next + perBatch);
      for (; next < end; next++) channel.port2.postMessage(next);
      if (next < count) await new Promise((r) => setTimeout(r, 200));
    }
    await idle();
    channel.port1.close();
    return { ms: performance.now() - started, longTasks: [...longTasks] };
  },
  shown: () => document.querySelectorAll('[data-testid="pipeline-log"] > div').length || document.querySelectorAll('#plain > li').length,
};

(window as unknown as { __bench: typeof bench }).__bench = bench;

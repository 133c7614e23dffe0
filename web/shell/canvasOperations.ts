// Where images from outside the canvas become image modules on it: a file
// placed at the middle of what the board shows, a pipeline output placed and
// brought into focus, a new picture chosen for an image module or for the
// selected block of the block editor, and a sharper copy of a canvas image
// made by the pipeline's upscaler and put beside it. Every outcome is one status text;
// nothing is thrown to the caller. Each change is made on the workspace as it
// is when the change lands, so edits made meanwhile are kept.
import { useCallback, useMemo, useRef, type Dispatch, type SetStateAction } from 'react';
import { readPipelineConfig } from '../ai/aiSettings';
import { errorText } from '../ai/panelRuns';
import { detectPipeline, runPipeline } from '../ai/pipelineClient';
import type { RunResult } from '../ai/pipelineRecords';
import { lastPathComponent } from '../ai/pipelineSteps';
import { canvasImagesDesktopOnly } from '../canvas/board/boardActions';
import { placementPoint, windowInnerSize, type WindowSize } from '../canvas/commands';
import { patchBlock, pictureDestination, serializeBlocks, type Block } from '../blocks';
import { bringToFront, placeImageModule, type CanvasModule, type Workspace } from '../canvas/model';
import { hostAdapter, localPathOf } from '../host/hostAdapter';
import { detailMessages } from '../publish/detail';
import { enhancedCopyModule, upscaleOutputPath } from '../publish/enhancedCopy';
import type { PreviewRequest } from './canvasRequests';
import type { ShellMode } from './shellMode';
import { upscaleSourceFile } from './upscaleSource';

export interface CanvasOperationsInput {
  workspace: Workspace;
  setWorkspace: Dispatch<SetStateAction<Workspace>>;
  setShellMode: (mode: ShellMode) => void;
  setStatus: (text: string | null) => void;
  setPreviewRequest: (request: PreviewRequest | null) => void;
  /** The document's blocks, the block selected in the block editor, and the document's commit. */
  blocks: readonly Block[];
  canvasSelectedId: string | null;
  commitDoc: (text: string) => void;
  /** For tests: the host adapter's by default. */
  isDesktop?: boolean;
  pickImage?: () => Promise<string | null>;
  windowSize?: () => WindowSize;
  now?: () => number;
  saveToTemp?: (bytes: Uint8Array, fileName: string) => Promise<string | null>;
  fetchPicture?: (url: string, stem: string) => Promise<string>;
}

export interface CanvasOperations {
  placeImageOnCanvas: (path: string, title?: string) => void;
  placeOutputOnCanvas: (path: string, title?: string) => void;
  enhanceCanvasImage: (module: CanvasModule) => Promise<void>;
  replaceCanvasImage: (module: CanvasModule) => Promise<void>;
  handlePickImageForBlock: () => Promise<void>;
}

export { canvasImagesDesktopOnly };
export const canvasAiDesktopOnly = '画布 AI 仅桌面端可用（浏览器模式没有本地文件路径）';
export const pickBlockFirst = '先点一下要换图的那块';
export const blockImageReplaced = '已换图（图注没动，要改就选中这块点「替换」）';

/** The given title, else the path's last component (extension kept); the module turns an empty one into "图片". */
export function placedTitle(path: string, title?: string): string {
  return title !== undefined && title.trim() !== '' ? title : lastPathComponent(path);
}

function withModule(workspace: Workspace, module: CanvasModule): Workspace {
  return { ...workspace, modules: bringToFront([...workspace.modules, module], module.id) };
}

/** The last two non-empty lines of the error output, else of the normal output, joined with " / ". */
export function failureTail(result: Pick<RunResult, 'stdout' | 'stderr'>): string {
  const text = (result.stderr !== '' ? result.stderr : result.stdout).trim();
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .slice(-2)
    .join(' / ');
}

export function upscaleFailureText(result: RunResult): string {
  const tail = failureTail(result);
  return `放大失败（退出码 ${result.code}${result.timed_out ? '，超时中止' : ''}）${tail !== '' ? `：${tail}` : ''}`;
}

export function useCanvasOperations(input: CanvasOperationsInput): CanvasOperations {
  // The operations keep their identity; they read the newest input when they run.
  const latest = useRef(input);
  latest.current = input;

  const desktop = () => latest.current.isDesktop ?? hostAdapter.isDesktop;
  const point = (workspace: Workspace) => placementPoint(workspace.view, (latest.current.windowSize ?? windowInnerSize)());
  const build = (workspace: Workspace, path: string, title?: string) =>
    placeImageModule(workspace.modules, path, point(workspace), { title: placedTitle(path, title) });

  const placeImageOnCanvas = useCallback((path: string, title?: string) => {
    const { setWorkspace, setShellMode, setStatus } = latest.current;
    if (!desktop()) {
      setStatus(canvasImagesDesktopOnly);
      return;
    }
    setWorkspace((current) => withModule(current, build(current, path, title)));
    setShellMode('publish');
    setStatus('已放到画布（推文模式视口中心）');
  }, []);

  const placeOutputOnCanvas = useCallback((path: string, title?: string) => {
    const { workspace, setWorkspace, setShellMode, setStatus, setPreviewRequest } = latest.current;
    if (!desktop()) {
      setStatus(canvasImagesDesktopOnly);
      return;
    }
    // Built from the workspace as last drawn, so the focus request can name it;
    // should another module have taken its id meanwhile, it is built again.
    const module = build(workspace, path, title);
    setWorkspace((current) =>
      withModule(current, current.modules.some((m) => m.id === module.id) ? build(current, path, title) : module),
    );
    setPreviewRequest({ id: module.id, nonce: (latest.current.now ?? Date.now)() });
    setShellMode('publish');
    setStatus('产物已放到画布');
  }, []);

  const enhanceCanvasImage = useCallback(async (module: CanvasModule) => {
    const { setStatus } = latest.current;
    if (!desktop()) {
      setStatus(canvasAiDesktopOnly);
      return;
    }
    const source = module.src ?? '';
    if (source === '') {
      setStatus('这个图片模块没有本地路径，先换一张图');
      return;
    }
    const config = readPipelineConfig();
    let check;
    try {
      check = await detectPipeline(config);
    } catch (error) {
      setStatus(`出图环境体检失败：${errorText(error)}`);
      return;
    }
    // The check names the folder a run works in: the stored one, cleaned, or the
    // writer's own folder for the built-in pipeline, whose code is not written to.
    const root = check.root !== '' ? check.root : config.pipelineRoot;
    if (!check.ready || root === '') {
      setStatus(`出图环境未就绪：${check.hint !== '' ? check.hint : '没找到流水线目录'}（这张图仍可手动换图）`);
      return;
    }
    // A picture that is not a file is written to one first; the copy is named after the module then.
    const file = await upscaleSourceFile(source, {
      saveToTemp: latest.current.saveToTemp ?? ((bytes, name) => hostAdapter.saveImageToTemp(bytes, name)),
      fetchPicture: latest.current.fetchPicture ?? hostAdapter.fetchPicture,
      localPath: localPathOf,
      now: latest.current.now,
    });
    if (!file.ok) {
      latest.current.setStatus(file.message);
      return;
    }
    const named = file.path === localPathOf(source) ? source : module.title?.trim() || 'image';
    const target = upscaleOutputPath(root, named, (latest.current.now ?? Date.now)());
    latest.current.setStatus('正在放大清晰化…（超分十几秒起，大图更久）');
    let result: RunResult;
    try {
      result = await runPipeline({ pipelineRoot: root, python: config.python }, ['upscale', file.path, target]);
    } catch (error) {
      latest.current.setStatus(`放大失败：${errorText(error)}`);
      return;
    }
    if (!result.ok || result.timed_out) {
      latest.current.setStatus(upscaleFailureText(result));
      return;
    }
    // The copy goes beside the module as it is now; a module deleted
    // meanwhile gets none, and the status says where the file went. Ids are
    // numbered from the largest in use, so a deleted module's id can be taken
    // by a newer one during the run: the source is the module with that id
    // that still shows the same file.
    const isSource = (m: CanvasModule) => m.id === module.id && m.src === source;
    const present = latest.current.workspace.modules.some(isSource);
    latest.current.setWorkspace((current) => {
      const now = current.modules.find(isSource);
      return now ? withModule(current, enhancedCopyModule(current.modules, now, target)) : current;
    });
    latest.current.setStatus(present ? '已生成清晰版，放在原图右边' : `已生成清晰版，但原图模块已不在画布上，没有放进来：${target}`);
  }, []);

  // The open dialog's answer; a dialog that fails says so and counts as no choice.
  const chooseImage = async (): Promise<string | null> => {
    try {
      return await (latest.current.pickImage ?? (() => hostAdapter.pickImage()))();
    } catch (error) {
      latest.current.setStatus(`打不开图片选择框：${errorText(error)}`);
      return null;
    }
  };

  const replaceCanvasImage = useCallback(async (module: CanvasModule) => {
    if (!desktop()) {
      latest.current.setStatus(canvasImagesDesktopOnly);
      return;
    }
    const path = await chooseImage();
    if (!path) return;
    const name = lastPathComponent(path) || '图片';
    // Applied to the workspace as it is when the choice returns.
    latest.current.setWorkspace((current) => ({
      ...current,
      modules: current.modules.map((m) => (m.id === module.id ? { ...m, src: path } : m)),
    }));
    latest.current.setStatus(`已更换图片「${name}」`);
  }, []);

  const handlePickImageForBlock = useCallback(async () => {
    const id = latest.current.canvasSelectedId;
    if (id === null) {
      latest.current.setStatus(pickBlockFirst);
      return;
    }
    const path = await chooseImage();
    if (!path) return;
    // Written as every picture address is; only a line break cannot be.
    const src = path.trim() !== '' ? pictureDestination(path) : null;
    if (!src) {
      latest.current.setStatus(detailMessages.unusablePath);
      return;
    }
    // The document as it is when the choice returns; a block that went
    // meanwhile gets nothing, and the text is left as it stands.
    const { blocks, commitDoc } = latest.current;
    if (!blocks.some((b) => b.id === id)) {
      latest.current.setStatus(pickBlockFirst);
      return;
    }
    commitDoc(serializeBlocks(patchBlock(blocks, id, { src })));
    latest.current.setStatus(blockImageReplaced);
  }, []);

  return useMemo(
    () => ({ placeImageOnCanvas, placeOutputOnCanvas, enhanceCanvasImage, replaceCanvasImage, handlePickImageForBlock }),
    [placeImageOnCanvas, placeOutputOnCanvas, enhanceCanvasImage, replaceCanvasImage, handlePickImageForBlock],
  );
}

// "画布体检": finds image modules whose local file can no longer be read,
// removes them on request, and clears image modules that never got a picture.
import { useCallback, useRef, useState } from 'react';
import { removeModule, type CanvasModule, type Workspace } from '../../canvas/model';

export interface ImageHealth {
  checked: number;
  missing: { id: string; title: string }[];
}

export interface CanvasImageCheckInput {
  workspace: Workspace;
  setWorkspace: (update: (latest: Workspace) => Workspace) => void;
  setStatus: (text: string | null) => void;
  readLocalImageAsDataUrl: (path: string) => Promise<string | null>;
}

export interface CanvasImageCheck {
  imageHealth: ImageHealth | null;
  checkCanvasImages: () => Promise<void>;
  removeMissingImages: () => void;
  clearEmptySlots: () => void;
}

const hasSource = (module: CanvasModule) => module.kind === 'image' && typeof module.src === 'string' && module.src !== '';
const isEmptySlot = (module: CanvasModule) => module.kind === 'image' && !(typeof module.src === 'string' && module.src !== '');
const needsNoRead = (src: string) => /^(https?|data):/i.test(src);

/** The inspector's line for a result. */
export function imageHealthText(health: ImageHealth): string {
  if (health.checked === 0) return '画布上还没有图片模块';
  if (health.missing.length === 0) return `检查了 ${health.checked} 张图，都在`;
  return `检查了 ${health.checked} 张图，${health.missing.length} 张读不到：${health.missing.map((m) => m.title).join('、')}`;
}

export function useCanvasImageCheck(input: CanvasImageCheckInput): CanvasImageCheck {
  const [imageHealth, setImageHealth] = useState<ImageHealth | null>(null);
  // The operations run later than the render that made them; they read the latest inputs.
  const latest = useRef(input);
  latest.current = input;
  const health = useRef(imageHealth);
  health.current = imageHealth;

  const checkCanvasImages = useCallback(async () => {
    const { workspace, setStatus, readLocalImageAsDataUrl } = latest.current;
    const images = workspace.modules.filter(hasSource);
    if (images.length === 0) {
      setImageHealth({ checked: 0, missing: [] });
      setStatus('画布上还没有图片模块');
      return;
    }
    setStatus(`正在体检 ${images.length} 张图…`);
    const missing: ImageHealth['missing'] = [];
    // One file at a time: each is read whole.
    for (const module of images) {
      const src = module.src ?? '';
      if (needsNoRead(src)) continue;
      let data: string | null = null;
      try {
        data = await readLocalImageAsDataUrl(src);
      } catch {
        data = null;
      }
      if (!data) missing.push({ id: module.id, title: module.title });
    }
    setImageHealth({ checked: images.length, missing });
    latest.current.setStatus(
      missing.length === 0 ? `体检完成：${images.length} 张图都在` : `体检完成：${missing.length} 张图读不到（可一键移除）`,
    );
  }, []);

  const removeMissingImages = useCallback(() => {
    const result = health.current;
    if (!result || result.missing.length === 0) return;
    const { setWorkspace, setStatus } = latest.current;
    setWorkspace((current) => {
      let modules = current.modules;
      let edges = current.edges;
      for (const { id } of result.missing) ({ modules, edges } = removeModule(modules, edges, id));
      return { ...current, modules, edges };
    });
    setImageHealth(null);
    health.current = null;
    setStatus(`已移除 ${result.missing.length} 个失效图片模块`);
  }, []);

  const clearEmptySlots = useCallback(() => {
    const { workspace, setWorkspace, setStatus } = latest.current;
    const slots = workspace.modules.filter(isEmptySlot);
    if (slots.length === 0) {
      setStatus('没有空槽');
      return;
    }
    const gone = new Set(slots.map((m) => m.id));
    setWorkspace((current) => ({
      ...current,
      modules: current.modules.filter((m) => !gone.has(m.id)),
      edges: current.edges.filter((e) => !gone.has(e.from) && !gone.has(e.to)),
    }));
    setStatus(`已清掉 ${slots.length} 个空槽`);
  }, []);

  return { imageHealth, checkCanvasImages, removeMissingImages, clearEmptySlots };
}

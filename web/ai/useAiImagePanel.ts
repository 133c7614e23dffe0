// The state of one opening of the image panel and what it does: the
// readiness check, the lists, the settings and the runs. A run goes on when
// the panel closes (the host offers no way to stop one): its lines still reach
// the task, its end still finishes the task and, after a successful run,
// places its image through the callback the panel was given; only drawing
// stops, because the panel's state went with it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { readPipelineConfig, savePipelineConfig, type PipelineConfig } from './aiSettings';
import type { AiTaskPatch, AiTaskState } from './aiTasks';
import { frameBatch } from './frameBatch';
import {
  autoRunArgs,
  displayCommand,
  errorText,
  exitNote,
  failedCallText,
  finalRunLines,
  finalRunOutput,
  imageTask,
  lineSnippet,
  outputSince,
  renderRunArgs,
  runText,
  statusRunArgs,
  type LongImageType,
} from './panelRuns';
import { extractArtifacts, resolveArtifactPath } from './pipelineArtifacts';
import { detectPipeline, listenPipelineLog, listPipelineJobs, listPipelineOutputs, runPipeline } from './pipelineClient';
import { PipelineLog } from './pipelineLog';
import type { DetectResult, FileEntry, RunFix, RunGate } from './pipelineRecords';
import { artifactPreviewSubcommands } from './runSummary';
import { pipelineRunGate } from './runGate';
import { hostAdapter } from '../host/hostAdapter';

export type PanelTab = 'auto' | 'render' | 'outputs';

export const panelTabs: readonly { id: PanelTab; label: string }[] = [
  { id: 'auto', label: '一句话出图' },
  { id: 'render', label: '长图渲染' },
  { id: 'outputs', label: '产物' },
];

export interface AiImagePanelProps {
  onClose: () => void;
  /** May answer what happened (and where), which the panel then shows: the page under it may show nothing. */
  onInsertImage: (path: string) => string | void;
  onPlaceOnCanvas?: (path: string) => void;
  onPreviewOnCanvas?: (path: string) => void;
  initialBrief?: string;
  onUseAsProductImage?: (path: string) => void;
  onTaskStart?: (spec: { kind: string; title: string; stage: string; cancellable: boolean }) => string;
  onTaskProgress?: (id: string | null, patch: AiTaskPatch) => void;
  onTaskFinish?: (id: string, state: Exclude<AiTaskState, 'running'>, note: string) => void;
}

export const needFolderText = '先在下面设置出图工程目录（含 pipeline.py 的那个）。';
export const outputTimerMs = 500;

export function useAiImagePanel(props: AiImagePanelProps) {
  // Callbacks are read when used: the newest while the panel is open, the
  // last it was given once it has closed.
  const propsRef = useRef(props);
  propsRef.current = props;

  const [config, setConfig] = useState<PipelineConfig>(readPipelineConfig);
  const configRef = useRef(config);
  const [env, setEnv] = useState<DetectResult | null>(null);
  // Checks on their way: while there is no answer yet, the gates say that one is coming.
  const [checks, setChecks] = useState(0);
  const [autoRoot, setAutoRootState] = useState('');
  const autoRootRef = useRef('');
  const [busy, setBusy] = useState(false);
  const [log, setLog] = useState(() => new PipelineLog());
  const [outputText, setOutputText] = useState('');
  const [lastOk, setLastOk] = useState<boolean | null>(null);
  const runStartedAt = useRef(0);
  const runFolder = useRef('');
  const [elapsedMs, setElapsedMs] = useState(0);
  const [tab, setTab] = useState<PanelTab>('auto');
  const [brief, setBrief] = useState(props.initialBrief ?? '');
  const [brand, setBrand] = useState('');
  const [type, setType] = useState<LongImageType>('detail');
  const [renderAfter, setRenderAfter] = useState(true);
  const [jobList, setJobList] = useState<FileEntry[]>([]);
  const [selectedJob, setSelectedJob] = useState('');
  const [outputList, setOutputList] = useState<FileEntry[]>([]);
  // What the last action on an output did, in the panel's own words.
  const [outputNotice, setOutputNotice] = useState('');

  const setAutoRoot = (root: string) => {
    autoRootRef.current = root;
    setAutoRootState(root);
  };
  const effectiveFolder = () => configRef.current.pipelineRoot.trim() || autoRootRef.current;

  /** Jobs, then outputs; a failure ends the refresh quietly, a list already replaced stays so. */
  const refreshPipelineLists = useCallback(async (folder: string) => {
    if (folder === '') return;
    try {
      setJobList(await listPipelineJobs(folder));
      setOutputList(await listPipelineOutputs(folder));
    } catch {
      /* the lists keep what they held */
    }
  }, []);

  const healthCheck = useCallback(
    async (settings: PipelineConfig) => {
      let first: DetectResult | null = null;
      try {
        first = await detectPipeline(settings);
        setEnv(first);
      } catch (error) {
        setEnv(null);
        setOutputText(`体检失败：${errorText(error)}`);
      }
      const filled = settings.pipelineRoot.trim();
      let found = '';
      if (filled !== '') {
        // The built-in folder is what the host finds when it is given none.
        try {
          const own = await detectPipeline({ pipelineRoot: '', python: settings.python });
          if (own.pipeline) found = own.root;
        } catch {
          return;
        }
      } else if (first?.pipeline) {
        found = first.root;
      }
      setAutoRoot(found);
      await refreshPipelineLists(filled || found);
    },
    [refreshPipelineLists],
  );

  const runHealthCheck = useCallback(
    async (settings: PipelineConfig) => {
      setChecks((n) => n + 1);
      try {
        await healthCheck(settings);
      } finally {
        setChecks((n) => n - 1);
      }
    },
    [healthCheck],
  );

  useEffect(() => {
    void runHealthCheck(configRef.current);
  }, [runHealthCheck]);

  // Each change is stored at once; the check waits for the field to lose the focus.
  const changeConfig = (patch: Partial<PipelineConfig>) => {
    const next = { ...configRef.current, ...patch };
    configRef.current = next;
    setConfig(next);
    savePipelineConfig(next);
    return next;
  };
  const setFolder = (text: string) => changeConfig({ pipelineRoot: text });
  const setPython = (text: string) => changeConfig({ python: text });
  const checkNow = () => void runHealthCheck(configRef.current);

  const pickPipelineRoot = async () => {
    let picked: string | null = null;
    try {
      picked = await hostAdapter.pickDirectory();
    } catch (error) {
      setOutputText(`选择目录失败：${errorText(error)}`);
      return;
    }
    if (!picked) return;
    await runHealthCheck(changeConfig({ pipelineRoot: picked }));
  };

  const applyFix = (fix: RunFix) => {
    if (fix === 'recheck') checkNow();
    else if (fix === 'pick-root') void pickPipelineRoot();
    else {
      // The answer at hand was for the folder just cleared: it says nothing of the built-in one.
      setEnv(null);
      void runHealthCheck(changeConfig({ pipelineRoot: '' }));
    }
  };

  const revealAutoRoot = async () => {
    const folder = autoRootRef.current;
    if (!(await hostAdapter.revealInFolder(folder))) setOutputText(`打不开文件夹：${folder}`);
  };

  const canvasTarget = () => propsRef.current.onPreviewOnCanvas ?? propsRef.current.onPlaceOnCanvas;

  /** After a run that made an image: the last one its log names, else the newest output since it started. */
  const previewRunArtifact = async (
    target: ((path: string) => void) | undefined,
    folder: string,
    startedAt: number,
    lines: readonly string[],
  ) => {
    if (!target) return;
    const named = extractArtifacts(lines);
    let path = '';
    if (named.length > 0) {
      path = resolveArtifactPath(folder, named[named.length - 1]);
    } else {
      try {
        path = outputSince(await listPipelineOutputs(folder), startedAt)?.path ?? '';
      } catch {
        /* no listing, no preview */
      }
    }
    if (path !== '') target(path);
  };

  const busyRef = useRef(false);
  const runPipelineCommand = async (args: readonly string[]) => {
    const folder = effectiveFolder();
    if (folder === '') {
      setOutputText(needFolderText);
      return;
    }
    const python = configRef.current.python;
    // A run finishes where it was started: on the canvas it was given then (or none, for a product image).
    const previewTarget = canvasTarget();
    busyRef.current = true;
    setBusy(true);
    setLastOk(null);
    const display = displayCommand(args);
    setOutputText(`$ ${display}\n运行中…`);
    const live = new PipelineLog([`$ ${display}`]);
    setLog(live);
    const startedAt = Date.now();
    runStartedAt.current = startedAt;
    runFolder.current = folder;
    setElapsedMs(0);
    const taskId = propsRef.current.onTaskStart?.(imageTask) ?? null;
    const finishTask = (state: 'done' | 'failed', note: string) => {
      if (taskId !== null) propsRef.current.onTaskFinish?.(taskId, state, note);
    };

    let snippet: string | null = null;
    // The card follows the log by itself; the task hears of the newest line once per frame.
    const batch = frameBatch(() => {
      if (snippet !== null) propsRef.current.onTaskProgress?.(taskId, { snippet });
      snippet = null;
    });
    const unlisten = await listenPipelineLog(({ line }) => {
      live.push(line);
      snippet = lineSnippet(line);
      batch.schedule();
    });
    try {
      let result;
      try {
        result = await runPipeline({ pipelineRoot: folder, python }, args);
      } catch (error) {
        batch.flush();
        setLastOk(false);
        setOutputText(`$ ${display}\n${failedCallText(error)}`);
        setLog(new PipelineLog([`$ ${display}`, failedCallText(error)]));
        finishTask('failed', failedCallText(error));
        return;
      }
      batch.flush();
      const lines = finalRunLines(display, runText(result));
      setLog(new PipelineLog(lines));
      setLastOk(result.ok);
      setOutputText(finalRunOutput(display, result));
      if (result.ok) {
        await refreshPipelineLists(folder);
        if (artifactPreviewSubcommands.has(args[0])) {
          try {
            await previewRunArtifact(previewTarget, folder, startedAt, lines);
          } catch {
            /* placing is the canvas's business; the run itself succeeded */
          }
        }
        finishTask('done', '出图完成');
      } else {
        finishTask('failed', exitNote(result));
      }
    } finally {
      batch.cancel();
      unlisten();
      busyRef.current = false;
      setBusy(false);
    }
  };

  useEffect(() => {
    if (!busy) return;
    const timer = setInterval(() => setElapsedMs(Date.now() - runStartedAt.current), outputTimerMs);
    return () => clearInterval(timer);
  }, [busy]);

  const gateInput = { env, checking: checks > 0, busy, filledRoot: config.pipelineRoot, autoRoot };
  const autoGate: RunGate = pipelineRunGate({ ...gateInput, brief });
  const renderGate: RunGate = pipelineRunGate(gateInput);

  const start = (args: readonly string[]) => {
    if (busyRef.current) return;
    void runPipelineCommand(args);
  };

  /** "去画布看": the image as the automatic preview would resolve it; none without a canvas. */
  const previewArtifact = canvasTarget()
    ? (name: string) => {
        const folder = runFolder.current || effectiveFolder();
        canvasTarget()?.(resolveArtifactPath(folder, name));
      }
    : undefined;

  return {
    config,
    env,
    autoRoot,
    busy,
    log,
    outputText,
    lastOk,
    elapsedMs,
    tab,
    setTab,
    brief,
    setBrief,
    brand,
    setBrand,
    type,
    setType,
    renderAfter,
    setRenderAfter,
    jobList,
    selectedJob,
    setSelectedJob,
    outputList,
    autoGate,
    renderGate,
    setFolder,
    setPython,
    checkNow,
    pickPipelineRoot: () => void pickPipelineRoot(),
    applyFix,
    revealAutoRoot: () => void revealAutoRoot(),
    refreshLists: () => void refreshPipelineLists(effectiveFolder()),
    runAuto: () => start(autoRunArgs({ brief, type, brand, renderAfter })),
    runRender: (kind: LongImageType) => {
      if (selectedJob !== '') start(renderRunArgs(kind, selectedJob));
    },
    runStatus: () => start(statusRunArgs),
    previewArtifact,
    outputNotice,
    insertOutput: (path: string) => {
      const told = propsRef.current.onInsertImage(path);
      setOutputNotice(typeof told === 'string' ? told : '');
    },
  };
}

export type AiImagePanelState = ReturnType<typeof useAiImagePanel>;

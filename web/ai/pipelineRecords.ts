// The records of the image pipeline bridge as the host sends them, and the
// front end's own readings of a run: its steps, its summary and whether a run
// may start.

export interface DetectResult {
  python: string;
  python_version: string;
  root: string;
  pipeline: boolean;
  comfy: boolean;
  ollama: boolean;
  ready: boolean;
  hint: string;
  /** When no Python answered: the one that did not answer "--version" in time (slow, not missing). */
  python_slow?: string;
}

export interface FileEntry {
  name: string;
  path: string;
  rel: string;
  title: string;
  size: number;
  /** Whole seconds since 1970. */
  modified: number;
}

export interface RunResult {
  ok: boolean;
  code: number;
  stdout: string;
  stderr: string;
  timed_out: boolean;
}

export interface LogLine {
  stream: 'out' | 'err';
  line: string;
}

export type StepState = 'done' | 'active' | 'failed';

/** One command that a run reported in its output. */
export interface PipelineStep {
  /** Script name, "-" and the line index: unique within one list of lines. */
  id: string;
  script: string;
  label: string;
  detail: string;
  /** Index of the line in its list. */
  at: number;
  state?: StepState;
}

export interface RunSummary {
  steps: PipelineStep[];
  label: string;
  artifacts: string[];
  failed: boolean;
}

export type RunFix = 'auto-root' | 'pick-root' | 'recheck';

export interface RunGate {
  canRun: boolean;
  reason: string;
  fix?: RunFix;
  fixLabel?: string;
}

export interface RunGateInput {
  /** The last readiness answer; none before the first and after a failed check. */
  env: DetectResult | null;
  /** A check is on its way (while there is no answer, the gate says so rather than that there is none). */
  checking?: boolean;
  busy: boolean;
  filledRoot: string;
  autoRoot: string;
  /** Only for runs that need a description. */
  brief?: string;
}

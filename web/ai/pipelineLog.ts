// A run's log as the progress card reads it, kept so that each new line costs
// the same whatever the log already holds: every line is read once when it
// arrives (its step, its images, its failure marker), and the summary is
// carried along instead of being worked out again from all lines. When the
// log is full, the oldest line goes, and what it contributed goes with it.
// What it answers equals `summarizeRun` of the lines it holds.
import type { PipelineStep, StepState } from './pipelineRecords';
import { lineArtifacts } from './pipelineArtifacts';
import { keptStep } from './pipelineSteps';
import { lastStepState, lineHasFailureMarker, summaryLabel, type SummaryOptions } from './runSummary';

export const liveLogLimit = 4000;

interface Entry {
  seq: number;
  line: string;
  step: PipelineStep | null;
  failure: boolean;
  artifacts: string[];
}

/** A first-in first-out list of numbers that drops from the front without moving the rest. */
class Queue {
  private items: number[] = [];
  private head = 0;
  get size() {
    return this.items.length - this.head;
  }
  push(n: number) {
    this.items.push(n);
  }
  front(): number {
    return this.items[this.head];
  }
  at(k: number): number {
    return this.items[this.head + k];
  }
  shift(): void {
    this.head += 1;
    if (this.head > 1024 && this.head * 2 > this.items.length) {
      this.items = this.items.slice(this.head);
      this.head = 0;
    }
  }
}

export interface LogRow {
  /** Stays with the line while it is shown: a key for its row. */
  seq: number;
  line: string;
}

export interface LiveSummary {
  steps: PipelineStep[];
  /** For each step, the number of its line among all lines ever pushed: a key that stays. */
  stepKeys: number[];
  label: string;
  /** The last of the images named, in order of first appearance. */
  lastArtifact: string | null;
  failed: boolean;
}

export class PipelineLog {
  readonly limit: number;
  /** Grows with every change: a new value means something new to draw. */
  version = 0;
  private ring: (Entry | undefined)[];
  private first = 0;
  private count = 0;
  private nextSeq = 0;
  private steps = new Queue();
  private failures = 0;
  // Each image's appearances, oldest first, numbered in order of appearance;
  // its first appearance orders the list, so the last image is the one whose
  // first appearance is the newest.
  private appearances = new Map<string, Queue>();
  private nextAppearance = 0;
  private last: string | null = null;
  private listeners = new Set<() => void>();

  constructor(lines: readonly string[] = [], limit = liveLogLimit) {
    this.limit = Math.max(1, limit, lines.length);
    this.ring = new Array(Math.min(this.limit, 64));
    for (const line of lines) this.push(line);
  }

  get length(): number {
    return this.count;
  }

  /** Index of the oldest line held among all lines ever pushed. */
  private get base(): number {
    return this.nextSeq - this.count;
  }

  push(line: string): void {
    if (this.count === this.limit) this.dropOldest();
    const seq = this.nextSeq++;
    const entry: Entry = {
      seq,
      line,
      step: keptStep(line, 0),
      failure: lineHasFailureMarker(line),
      artifacts: lineArtifacts(line),
    };
    if (this.count === this.ring.length) this.grow();
    this.ring[(this.first + this.count) % this.ring.length] = entry;
    this.count += 1;
    if (entry.step) this.steps.push(seq);
    if (entry.failure) this.failures += 1;
    for (const name of entry.artifacts) {
      const n = this.nextAppearance++;
      const seen = this.appearances.get(name);
      if (seen) seen.push(n);
      else {
        const queue = new Queue();
        queue.push(n);
        this.appearances.set(name, queue);
        this.last = name;
      }
    }
    this.version += 1;
    for (const listener of this.listeners) listener();
  }

  /** Called after every new line; the returned function ends it. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  private grow(): void {
    const size = Math.min(this.limit, this.ring.length * 2);
    const ring = new Array<Entry | undefined>(size);
    for (let k = 0; k < this.count; k++) ring[k] = this.ring[(this.first + k) % this.ring.length];
    this.ring = ring;
    this.first = 0;
  }

  private entry(k: number): Entry {
    return this.ring[(this.first + k) % this.ring.length] as Entry;
  }

  private dropOldest(): void {
    const entry = this.entry(0);
    this.ring[this.first] = undefined;
    this.first = (this.first + 1) % this.ring.length;
    this.count -= 1;
    if (entry.step) this.steps.shift();
    if (entry.failure) this.failures -= 1;
    let lastGone = false;
    for (const name of entry.artifacts) {
      const seen = this.appearances.get(name) as Queue;
      seen.shift();
      if (seen.size === 0) {
        this.appearances.delete(name);
        if (name === this.last) lastGone = true;
      } else if (this.last !== null && seen.front() > (this.appearances.get(this.last)?.front() ?? -1)) {
        this.last = name;
      }
    }
    // The last image's first appearance was in the oldest line, so every image
    // still held first appeared there too: the new last is among this line's.
    if (lastGone) {
      this.last = null;
      let best = -1;
      for (const name of entry.artifacts) {
        const front = this.appearances.get(name)?.front();
        if (front !== undefined && front > best) {
          best = front;
          this.last = name;
        }
      }
    }
  }

  /** The lines held, oldest first. */
  lines(): string[] {
    const out = new Array<string>(this.count);
    for (let k = 0; k < this.count; k++) out[k] = this.entry(k).line;
    return out;
  }

  /** The newest `n` lines with their keys. */
  tail(n: number): LogRow[] {
    const from = Math.max(0, this.count - n);
    const rows: LogRow[] = [];
    for (let k = from; k < this.count; k++) {
      const { seq, line } = this.entry(k);
      rows.push({ seq, line });
    }
    return rows;
  }

  newest(): string | null {
    return this.count > 0 ? this.entry(this.count - 1).line : null;
  }

  hasFailureMarker(): boolean {
    return this.failures > 0;
  }

  /** The images named, in order of first appearance (for checks; the card needs only the last). */
  artifacts(): string[] {
    return [...this.appearances.entries()].sort((a, b) => a[1].front() - b[1].front()).map(([name]) => name);
  }

  summary(options: SummaryOptions): LiveSummary {
    const failed = options.failed ?? this.failures > 0;
    const lastState: StepState = lastStepState(failed, options.running);
    const base = this.base;
    const steps: PipelineStep[] = [];
    const stepKeys: number[] = [];
    for (let k = 0; k < this.steps.size; k++) {
      const seq = this.steps.at(k);
      stepKeys.push(seq);
      const step = this.entry(seq - base).step as PipelineStep;
      const at = seq - base;
      steps.push({ ...step, id: `${step.script}-${at}`, at, state: k === this.steps.size - 1 ? lastState : 'done' });
    }
    const lastLabel = steps.length > 0 ? steps[steps.length - 1].label : null;
    return {
      steps,
      stepKeys,
      label: summaryLabel(lastLabel, lastState, options.running, this.count),
      lastArtifact: this.last,
      failed,
    };
  }
}

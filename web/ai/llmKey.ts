// The chat endpoint's key. It lives in memory while the page runs and, on the
// desktop, in the credential store under one secret name; never in local
// storage, a log, the error ledger or a message. Earlier versions kept it in
// the stored AI settings (`llm.apiKey`); the first start moves it out.
import { useSyncExternalStore } from 'react';
import { deleteSecret, isDesktopShell, readSecret, writeSecret } from '../host/hostAdapter';
import { asRecord, readStoredAiConfig, updateStoredAiConfig } from './aiConfigStore';

export const llmKeySecretName = 'velmora-llm-api-key';

let memoryKey = '';
// Set while the key in memory has not reached the credential store (the
// last write or delete was refused), so the next save repeats the call.
let pending = false;
// Set while the stored settings still hold a legacy key whose move was
// refused: it stays there, carried through every save, until a write of the
// credential store succeeds, so a second refusal cannot lose it.
let legacyHeld = false;
// Answers arrive in the order of the calls; only the newest call's answer
// decides the flags, whatever order they come in.
let lastCall = 0;
let lastSettled: Promise<void> = Promise.resolve();

// Told whenever the key in memory changes: the start reads it from the store
// after the first screen is drawn, so what shows or uses it follows.
const keyListeners = new Set<() => void>();
// Set once a key was given in this run: a read of the store that answers
// later must not put the stored one back over it.
let givenThisRun = false;

function setMemoryKey(next: string): void {
  if (next === memoryKey) return;
  memoryKey = next;
  for (const listener of [...keyListeners]) listener();
}

/** Calls `listener` after every change of the key in memory; gives the remover. */
export function onLlmKeyChange(listener: () => void): () => void {
  keyListeners.add(listener);
  return () => void keyListeners.delete(listener);
}

export function currentLlmKey(): string {
  return memoryKey;
}

/** Whether a key is in memory, kept up to date as the key arrives or changes. */
export function useLlmKeyPresent(): boolean {
  return useSyncExternalStore(onLlmKeyChange, () => memoryKey !== '', () => memoryKey !== '');
}

/** True while the key in memory is not yet in the credential store. */
export function llmKeyPending(): boolean {
  return pending;
}

/** Settles when the newest credential-store call has been answered. */
export function llmKeySettled(): Promise<void> {
  return lastSettled;
}

function dropLegacyMember(): void {
  updateStoredAiConfig((config) => {
    const llm = asRecord(config.llm);
    if (!('apiKey' in llm)) return;
    const { apiKey: _dropped, ...rest } = llm;
    config.llm = rest;
  });
}

function settle(call: number, ok: boolean): void {
  if (call !== lastCall) return;
  pending = !ok;
  if (ok && legacyHeld) {
    legacyHeld = false;
    dropLegacyMember();
  }
}

// One write (or delete, for an empty key) of the credential store, not
// awaited by the save that starts it.
function sendToStore(key: string): Promise<void> {
  const call = ++lastCall;
  const request = key === '' ? deleteSecret(llmKeySecretName) : writeSecret(llmKeySecretName, key);
  lastSettled = request.then(
    () => settle(call, true),
    () => settle(call, false),
  );
  return lastSettled;
}

/**
 * Makes `key` (trimmed) the key in memory and, on the desktop, sends it to the
 * credential store, unless it is the key already there. The answer arrives
 * later; the promise settles then and never rejects.
 */
export function storeLlmKey(key: string): Promise<void> {
  const next = key.trim();
  givenThisRun = true;
  if (next === memoryKey && !pending) return Promise.resolve();
  setMemoryKey(next);
  // Emptying the key is the user discarding it: a legacy copy must not
  // bring it back at the next start.
  if (next === '') legacyHeld = false;
  if (!isDesktopShell) return Promise.resolve();
  return sendToStore(next);
}

/** The legacy member to carry into a newly written `llm`, while its move is pending. */
export function heldLegacyKey(storedLlm: Record<string, unknown>): { apiKey?: unknown } {
  return legacyHeld && 'apiKey' in storedLlm ? { apiKey: storedLlm.apiKey } : {};
}

async function load(): Promise<void> {
  const llm = asRecord(readStoredAiConfig().llm);
  const hasMember = 'apiKey' in llm;
  const earlier = typeof llm.apiKey === 'string' ? llm.apiKey.trim() : '';
  if (!isDesktopShell) {
    if (!givenThisRun) setMemoryKey(earlier);
    if (hasMember) dropLegacyMember();
    return;
  }
  if (earlier !== '') {
    if (!givenThisRun) setMemoryKey(earlier);
    const call = ++lastCall;
    try {
      await writeSecret(llmKeySecretName, earlier);
    } catch {
      // The key works for this run; the next save or start tries again.
      if (call === lastCall) {
        pending = true;
        legacyHeld = true;
      }
      return;
    }
    if (call === lastCall) pending = false;
    dropLegacyMember();
    return;
  }
  if (hasMember) dropLegacyMember();
  // A failed read answers null: the key stays empty and nothing is pending.
  const stored = (await readSecret(llmKeySecretName))?.trim() ?? '';
  if (!givenThisRun) setMemoryKey(stored);
}

let loading: Promise<void> | null = null;

/**
 * Fills the key in memory once per start of the page; later calls share the
 * first. Those about to use the key wait for it (a click before the store
 * has answered would otherwise find none).
 */
export function loadLlmKey(): Promise<void> {
  if (loading === null) {
    loading = load()
      .catch(() => {})
      .finally(() => (arrived = true));
  }
  return loading;
}

let arrived = false;

/** The read of the store while it is under way (those about to use the key wait for it), else null. */
export function llmKeyArriving(): Promise<void> | null {
  return loading !== null && !arrived ? loading : null;
}

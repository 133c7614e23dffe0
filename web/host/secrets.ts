// The secret store: the host's credential store on the desktop. In a plain
// browser secrets live only as long as the page: nothing of them reaches any
// storage.
import { invoke } from '../../framework/js/core';
import { isDesktopShell } from './bridge';

const browserSecrets = new Map<string, string>();

export async function readSecret(name: string): Promise<string | null> {
  if (!isDesktopShell) return browserSecrets.get(name) ?? null;
  try {
    const value = await invoke<unknown>('read_secret_cmd', { name });
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

export async function writeSecret(name: string, value: string): Promise<void> {
  if (!isDesktopShell) {
    browserSecrets.set(name, value);
    return;
  }
  await invoke('write_secret_cmd', { name, value });
}

export async function deleteSecret(name: string): Promise<void> {
  if (!isDesktopShell) {
    browserSecrets.delete(name);
    return;
  }
  await invoke('delete_secret_cmd', { name });
}

// The framework's process service.
import { invoke } from './core';

/** Ends the program and starts it again with the same arguments. */
export async function relaunch(): Promise<void> {
  await invoke('plugin:process|restart');
}

export async function exit(code = 0): Promise<void> {
  await invoke('plugin:process|exit', { code });
}

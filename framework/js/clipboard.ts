// Plain-text clipboard of the host.
import { invoke } from './core';

export function writeText(text: string): Promise<void> {
  return invoke('plugin:clipboard-manager|write_text', { text });
}

export function readText(): Promise<string> {
  return invoke('plugin:clipboard-manager|read_text');
}

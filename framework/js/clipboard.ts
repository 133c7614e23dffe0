// The host clipboard: plain text both ways, and the HTML flavour for reading.
import { invoke } from './core';

export function writeText(text: string): Promise<void> {
  return invoke('plugin:clipboard-manager|write_text', { text });
}

export function readText(): Promise<string> {
  return invoke('plugin:clipboard-manager|read_text');
}

/** The clipboard's HTML flavour, or null when it offers none. */
export function readHtml(): Promise<string | null> {
  return invoke('plugin:clipboard-manager|read_html');
}

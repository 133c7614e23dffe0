// The host clipboard: plain text both ways, and the HTML flavour both ways.
import { invoke } from './core';

export function writeText(text: string): Promise<void> {
  return invoke('plugin:clipboard-manager|write_text', { text });
}

/** The HTML as "text/html" with the text beside it, both offered at once. */
export function writeHtml(html: string, text: string): Promise<void> {
  return invoke('plugin:clipboard-manager|write_html', { html, text });
}

export function readText(): Promise<string> {
  return invoke('plugin:clipboard-manager|read_text');
}

/** The clipboard's HTML flavour, or null when it offers none. */
export function readHtml(): Promise<string | null> {
  return invoke('plugin:clipboard-manager|read_html');
}

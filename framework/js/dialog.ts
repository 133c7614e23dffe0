// Native message and file dialogs of the host.
import { invoke } from './core';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
  multiple?: boolean;
  directory?: boolean;
  canCreateDirectories?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
  canCreateDirectories?: boolean;
}

export type MessageDialogKind = 'info' | 'warning' | 'error';
export type MessageDialogButtons = 'Ok' | 'OkCancel' | 'YesNo' | 'YesNoCancel';

export interface MessageDialogOptions {
  title?: string;
  kind?: MessageDialogKind;
  buttons?: MessageDialogButtons;
  okLabel?: string;
  cancelLabel?: string;
}

/** A path, a list of paths (multiple) or null when nothing was chosen. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { options });
}

/** The chosen path, or null when the dialog was cancelled. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', { options });
}

/** Shows a message box; answers the name of the button pressed ("Ok", "Cancel", "Yes", "No" or a custom label). */
export function message(text: string, options: string | MessageDialogOptions = {}): Promise<string> {
  const o = typeof options === 'string' ? { title: options } : options;
  return invoke('plugin:dialog|message', { message: text, ...o });
}

export async function ask(text: string, options: string | MessageDialogOptions = {}): Promise<boolean> {
  const o = typeof options === 'string' ? { title: options } : options;
  return (await message(text, { ...o, buttons: 'YesNo' })) === 'Yes';
}

export async function confirm(text: string, options: string | MessageDialogOptions = {}): Promise<boolean> {
  const o = typeof options === 'string' ? { title: options } : options;
  return (await message(text, { ...o, buttons: 'OkCancel' })) === 'Ok';
}

// Base folders and path arithmetic, answered by the host.
import { invoke } from './core';

// The numbers are shared with the host's path service.
export enum BaseDirectory {
  Audio = 1,
  Cache = 2,
  Config = 3,
  Data = 4,
  LocalData = 5,
  Document = 6,
  Download = 7,
  Picture = 8,
  Public = 9,
  Video = 10,
  Resource = 11,
  Temp = 12,
  AppConfig = 13,
  AppData = 14,
  AppLocalData = 15,
  AppCache = 16,
  AppLog = 17,
  Desktop = 18,
  Executable = 19,
  Font = 20,
  Home = 21,
  Runtime = 22,
  Template = 23,
}

export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string> {
  return invoke('plugin:path|resolve_directory', { directory, path: path ?? null });
}

export const tempDir = (): Promise<string> => resolveDirectory(BaseDirectory.Temp);
export const homeDir = (): Promise<string> => resolveDirectory(BaseDirectory.Home);
export const appDataDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppData);
export const appCacheDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppCache);

export function join(...paths: string[]): Promise<string> {
  return invoke('plugin:path|join', { paths });
}

export function dirname(path: string): Promise<string> {
  return invoke('plugin:path|dirname', { path });
}

export function basename(path: string): Promise<string> {
  return invoke('plugin:path|basename', { path });
}

export function extname(path: string): Promise<string> {
  return invoke('plugin:path|extname', { path });
}

export function normalize(path: string): Promise<string> {
  return invoke('plugin:path|normalize', { path });
}

export function isAbsolute(path: string): Promise<boolean> {
  return invoke('plugin:path|is_absolute', { path });
}

// Finding a local model proxy the user installed: it keeps its settings in a
// JSON file under the home folder, from which two values give its address and
// key. The proxy is never started or configured from here.
import { asRecord } from './aiConfigStore';

export interface LocalModelService {
  baseUrl: string;
  apiKey: string;
  source: string;
}

export const localServiceSource = '本机免费模型服务';
export const localServiceDefaultPort = 18900;

/** Relative to the home folder, tried in this order. */
export const localServiceSettingsPaths: readonly string[] = ['.tarnovel/settings.json', 'AppData/Roaming/tarnovel/settings.json'];

/** Joins with the home folder's own separator: a backslash when it holds one, else "/". */
export function joinHomePath(home: string, relative: string): string {
  const separator = home.includes('\\') ? '\\' : '/';
  const trimmed = home.replace(/[\\/]+$/, '');
  return trimmed + separator + relative.split('/').join(separator);
}

function serviceFrom(text: string): LocalModelService | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const settings = asRecord(value);
  const key = typeof settings.forwardKey === 'string' ? settings.forwardKey.trim() : '';
  if (key === '') return null;
  const port = typeof settings.standalonePort === 'number' ? settings.standalonePort : localServiceDefaultPort;
  return { baseUrl: `http://127.0.0.1:${port}/v1`, apiKey: key, source: localServiceSource };
}

/** The first candidate file with a usable key, or null; never fails. */
export async function detectLocalModelService(
  readText: (path: string) => Promise<string | null>,
  home: string,
): Promise<LocalModelService | null> {
  for (const relative of localServiceSettingsPaths) {
    try {
      const text = await readText(joinHomePath(home, relative));
      if (!text) continue;
      const found = serviceFrom(text);
      if (found) return found;
    } catch {
      // A reader that fails anyway passes the turn to the next file.
    }
  }
  return null;
}

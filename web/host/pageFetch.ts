// A web page read by the host for the importer, and a picture from the web
// downloaded by it into a file: the host's transfer is no cross-origin read,
// so ordinary sites answer. The host refuses schemes other
// than http and https, caps the size and the time, follows a few redirects
// and sends nothing of the writer's; its refusal comes back as the reason.
import { invoke } from '../../framework/js/core';

export interface HostPage {
  status: number;
  /** Where the page came from after redirects. */
  url: string;
  text: string;
}

export async function desktopReadPage(url: string): Promise<HostPage> {
  const page = await invoke<{ status: number; url: string; text: string }>('fetch_page_cmd', { url });
  return { status: page.status, url: page.url, text: page.text };
}

/** Downloads an http or https picture into a temporary file named `stem` and the picture's own extension; its path. */
export function desktopFetchPicture(url: string, stem: string): Promise<string> {
  return invoke<string>('fetch_picture_cmd', { url, name: stem });
}

// "生成链接": uploads the document's page to the user's link service, shows
// and copies the short link, and turns it into a QR image for the article or
// the canvas.
import { useEffect, useRef, useState, type FocusEvent } from 'react';
import { hostAdapter } from '../../host/hostAdapter';
import { useModalLayer } from '../../shell/modal';
import { failureMessage } from '../../shell/status';
import { writeQrFile } from '../qr/qrFile';
import { createShareLink } from './createShareLink';
import {
  defaultLinkServiceConfig,
  loadLinkServiceConfig,
  saveLinkServiceConfig,
  trimServiceUrl,
  trimText,
  type LinkServiceConfig,
} from './linkConfig';

export interface LinkPanelProps {
  title: string;
  html: string;
  /** Said under the create row: what the page could not carry. */
  note?: string;
  /** Where a QR image is written: the document's folder; null (or absent) for the program's data folder. */
  folder?: string | null;
  onClose: () => void;
  onInsert: (path: string) => void;
  onPlaceQrOnCanvas?: (path: string) => void;
}

export function keySaveFailureText(message: string): string {
  return `密钥没能存进系统凭据库（${message}），这次打开还能用，下次要重新填`;
}

const field =
  'mt-1 block w-full rounded-md border border-border bg-surface px-2.5 py-1.5 text-sm text-ink outline-none focus:border-accent';
const button = 'rounded-md border border-border px-3 py-1.5 text-xs hover:bg-surface-muted disabled:opacity-50';

export function LinkPanel({ title, html, note, folder = null, onClose, onInsert, onPlaceQrOnCanvas }: LinkPanelProps) {
  useModalLayer(true, onClose);
  const [config, setConfig] = useState<LinkServiceConfig | null>(null);
  // The address as typed; blank means the default service.
  const [addressText, setAddressText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [url, setUrl] = useState('');
  const [copied, setCopied] = useState(false);
  const [qrNote, setQrNote] = useState('');
  const [keySaveError, setKeySaveError] = useState('');
  // The settings stay while the focus is in them, so a key typed by hand is
  // taken whole and not only its first character.
  const [editingSettings, setEditingSettings] = useState(false);
  const busyRef = useRef(false);
  const upload = useRef<AbortController | null>(null);

  useEffect(() => {
    let live = true;
    void loadLinkServiceConfig().then((loaded) => {
      if (!live) return;
      setConfig(loaded);
      setAddressText(loaded.serviceUrl === defaultLinkServiceConfig.serviceUrl ? '' : loaded.serviceUrl);
    });
    return () => {
      live = false;
      upload.current?.abort();
    };
  }, []);

  const keySet = config !== null && trimText(config.adminKey) !== '';
  const showSettings = config !== null && (!keySet || editingSettings);

  const change = (address: string, adminKey: string) => {
    setAddressText(address);
    setConfig({ serviceUrl: trimServiceUrl(address) || defaultLinkServiceConfig.serviceUrl, adminKey });
    setKeySaveError('');
    saveLinkServiceConfig({ serviceUrl: address, adminKey }).catch((thrown) =>
      setKeySaveError(keySaveFailureText(failureMessage(thrown))),
    );
  };

  const leaveSettings = (event: FocusEvent<HTMLElement>) => {
    const next = event.relatedTarget;
    if (next instanceof Node && event.currentTarget.contains(next)) return;
    setEditingSettings(false);
  };

  const create = async () => {
    if (busyRef.current || config === null) return;
    busyRef.current = true;
    setBusy(true);
    setError('');
    setUrl('');
    setCopied(false);
    setQrNote('');
    const controller = new AbortController();
    upload.current = controller;
    const result = await createShareLink(config, { title, html }, { signal: controller.signal });
    if (!controller.signal.aborted) {
      if (result.ok) setUrl(result.data.url);
      else setError(result.message);
    }
    busyRef.current = false;
    setBusy(false);
  };

  const copy = () => {
    // A failed copy is not caught: it reaches the ledger, and the flag stays off.
    void hostAdapter.copyText(url).then(() => setCopied(true));
  };

  const qrTo = async (deliver: (path: string) => void, unsupported: string) => {
    setQrNote('');
    try {
      const path = await writeQrFile(url, 'M', folder);
      if (path) deliver(path);
      else setQrNote(unsupported);
    } catch (thrown) {
      setQrNote(failureMessage(thrown));
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4" data-testid="link-panel-backdrop">
      <div role="dialog" aria-modal="true" aria-label="生成链接" className="w-full max-w-lg rounded-xl border border-border bg-surface p-5 text-ink shadow-2xl">
        <header className="flex items-center justify-between">
          <h2 className="text-base font-semibold">生成链接</h2>
          <button type="button" className={button} onClick={onClose}>
            关闭
          </button>
        </header>

        {config === null && <p className="mt-4 text-xs text-ink-muted">正在读取已存的链接设置…</p>}

        {showSettings && (
          <section className="mt-4 rounded-lg bg-surface-muted p-3" data-testid="link-settings" onFocus={() => setEditingSettings(true)} onBlur={leaveSettings}>
            <p className="text-xs leading-5 text-ink-muted">第一次用要先填管理密钥（服务端只认这一个头）。填一次，存在本机，之后一键出链。</p>
            <label className="mt-2 block text-xs text-ink-muted">
              服务地址
              <input
                className={field}
                placeholder={defaultLinkServiceConfig.serviceUrl}
                spellCheck={false}
                autoComplete="off"
                value={addressText}
                onChange={(event) => change(event.target.value, config.adminKey)}
              />
            </label>
            <label className="mt-2 block text-xs text-ink-muted">
              管理密钥
              <input
                type="password"
                className={field}
                placeholder="粘贴服务端给的密钥"
                spellCheck={false}
                autoComplete="off"
                value={config.adminKey}
                onChange={(event) => change(addressText, event.target.value)}
              />
            </label>
            {keySaveError !== '' && <p className="mt-2 text-xs text-amber-700">{keySaveError}</p>}
          </section>
        )}

        {keySet && !showSettings && (
          <button type="button" className="mt-3 text-xs text-accent underline" onClick={() => change(addressText, '')}>
            换一个密钥（清掉已存的）
          </button>
        )}

        <div className="mt-4 flex items-center justify-between gap-3">
          <span className="min-w-0 truncate text-sm">{`把《${title === '' ? '未命名' : title}》变成一个链接`}</span>
          <button
            type="button"
            disabled={busy || !keySet}
            className="shrink-0 rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink hover:opacity-90 disabled:opacity-50"
            onClick={() => void create()}
          >
            {busy ? '上传中…' : '生成链接'}
          </button>
        </div>
        {note && (
          <p className="mt-2 text-xs text-amber-700" data-testid="link-note">
            {note}
          </p>
        )}
        {error !== '' && (
          <p className="mt-2 text-xs text-amber-700" data-testid="link-error">
            {error}
          </p>
        )}

        {url !== '' && (
          <section className="mt-4" data-testid="link-result">
            <div className="flex gap-2">
              <input readOnly aria-label="分享链接" className={`${field} mt-0`} value={url} onFocus={(event) => event.currentTarget.select()} />
              <button type="button" className={`${button} shrink-0`} onClick={copy}>
                {copied ? '已复制 ✓' : '复制'}
              </button>
            </div>
            <div className="mt-3 flex flex-wrap gap-2">
              <button type="button" className={button} onClick={() => void qrTo(onInsert, '当前模式不支持插入二维码（只有桌面端能写临时文件）')}>
                把这个链接变成二维码，插进文章
              </button>
              {onPlaceQrOnCanvas && (
                <button type="button" className={button} onClick={() => void qrTo(onPlaceQrOnCanvas, '当前模式不支持放到画布（只有桌面端能写临时文件）')}>
                  二维码放到画布（招募贴排版用）
                </button>
              )}
            </div>
            {qrNote !== '' && <p className="mt-2 text-xs text-amber-700">{qrNote}</p>}
            <p className="mt-3 text-xs leading-5 text-ink-muted">{`链接指向你的服务（默认 ${defaultLinkServiceConfig.serviceUrl}）。别人用微信打开就能看，不需要装任何东西。`}</p>
          </section>
        )}
      </div>
    </div>
  );
}

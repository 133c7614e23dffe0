// "插入二维码": a QR code of any link or text, at a chosen error-correction
// level, inserted into the article, placed on the canvas or saved.
import { useEffect, useMemo, useRef, useState } from 'react';
import { hostAdapter } from '../../host/hostAdapter';
import { useModalLayer } from '../../shell/modal';
import { failureMessage } from '../../shell/status';
import { trimText } from '../share/linkConfig';
import { qrDataUrl, qrDataUrlBytes, qrEccLevels, type QrEccLevel } from './qrCode';
import { qrSaveFileName, writeQrFile } from './qrFile';

export interface QrDialogProps {
  onClose: () => void;
  onInsert: (path: string) => void;
  onPlaceOnCanvas?: (path: string) => void;
  initialText?: string;
  /** Where an inserted or placed image is written: the document's folder; null (or absent) for the program's data folder. */
  folder?: string | null;
}

type Preview = { kind: 'blank' } | { kind: 'image'; url: string } | { kind: 'error'; message: string };

export function qrPreview(text: string, level: QrEccLevel): Preview {
  const trimmed = trimText(text);
  if (trimmed === '') return { kind: 'blank' };
  try {
    return { kind: 'image', url: qrDataUrl(trimmed, { ecc: level }) };
  } catch (thrown) {
    return { kind: 'error', message: failureMessage(thrown) };
  }
}

interface ResultLine {
  ok: boolean;
  text: string;
}

const button = 'rounded-md border border-border px-3 py-1.5 text-xs hover:bg-surface-muted disabled:opacity-50';

export function QrDialog({ onClose, onInsert, onPlaceOnCanvas, initialText, folder = null }: QrDialogProps) {
  useModalLayer(true, onClose);
  const [text, setText] = useState(initialText ?? '');
  const [level, setLevel] = useState<QrEccLevel>('M');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<ResultLine | null>(null);
  const busyRef = useRef(false);

  useEffect(() => {
    if (initialText) setText(initialText);
  }, [initialText]);

  const preview = useMemo(() => qrPreview(text, level), [text, level]);
  const ready = preview.kind === 'image';

  const toFile = async (deliver: (path: string) => void, done: string, unsupported: string) => {
    setResult(null);
    try {
      const path = await writeQrFile(trimText(text), level, folder);
      if (path) {
        deliver(path);
        setResult({ ok: true, text: done });
      } else setResult({ ok: false, text: unsupported });
    } catch (thrown) {
      setResult({ ok: false, text: failureMessage(thrown) });
    }
  };

  const insert = async () => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    await toFile(onInsert, '已插入文章', '当前模式不支持插入（只有桌面端能写临时文件）');
    busyRef.current = false;
    setBusy(false);
  };

  const save = async () => {
    if (preview.kind !== 'image') return;
    setResult(null);
    try {
      const path = await hostAdapter.saveImageAs(qrSaveFileName(), qrDataUrlBytes(preview.url));
      if (path) setResult({ ok: true, text: '已保存 ' + path });
    } catch (thrown) {
      setResult({ ok: false, text: failureMessage(thrown) });
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4" data-testid="qr-dialog-backdrop">
      <div role="dialog" aria-modal="true" aria-label="插入二维码" className="w-full max-w-md rounded-xl border border-border bg-surface p-5 text-ink shadow-2xl">
        <header className="flex items-center justify-between">
          <h2 className="text-base font-semibold">插入二维码</h2>
          <button type="button" className={button} onClick={onClose}>
            关闭
          </button>
        </header>
        <label className="mt-4 block text-xs text-ink-muted">
          链接或文字
          <input
            className="mt-1 block w-full rounded-md border border-border bg-surface px-2.5 py-1.5 text-sm text-ink outline-none focus:border-accent"
            placeholder="https:// 报名链接 / 票务页面 / 小程序路径"
            spellCheck={false}
            value={text}
            onChange={(event) => setText(event.target.value)}
          />
        </label>
        <div className="mt-3 text-xs text-ink-muted">纠错级别（遮一点也能扫的程度）</div>
        <div className="mt-1 flex gap-1.5" role="radiogroup" aria-label="纠错级别">
          {qrEccLevels.map((row) => (
            <button
              key={row.id}
              type="button"
              role="radio"
              aria-checked={row.id === level}
              title={row.hint}
              className={`h-7 w-9 rounded-md border text-xs ${row.id === level ? 'border-accent bg-accent text-accent-ink' : 'border-border hover:bg-surface-muted'}`}
              onClick={() => setLevel(row.id)}
            >
              {row.label}
            </button>
          ))}
        </div>
        <div className="mt-3 flex min-h-[176px] items-center justify-center rounded-lg border border-border bg-white p-2 text-center text-xs text-zinc-500" data-testid="qr-preview">
          {preview.kind === 'blank' && '填上内容就能看到码'}
          {preview.kind === 'image' && <img src={preview.url} alt="二维码预览" width={160} height={160} style={{ imageRendering: 'pixelated' }} />}
          {preview.kind === 'error' && <span className="text-amber-700">{preview.message}</span>}
        </div>
        <div className="mt-3 flex flex-wrap gap-2">
          <button type="button" disabled={!ready || busy} className={button} onClick={() => void insert()}>
            {busy ? '处理中…' : '插入文章'}
          </button>
          {onPlaceOnCanvas && (
            <button
              type="button"
              disabled={!ready}
              className={button}
              onClick={() => void toFile(onPlaceOnCanvas, '已放到画布', '当前模式不支持（只有桌面端能写临时文件）')}
            >
              放到画布
            </button>
          )}
          <button type="button" disabled={!ready} className={button} onClick={() => void save()}>
            保存图片
          </button>
        </div>
        {result && (
          <p className={`mt-2 text-xs ${result.ok ? 'text-green-700' : 'text-amber-700'}`} data-testid="qr-result">
            {result.text}
          </p>
        )}
        <p className="mt-3 text-xs leading-5 text-ink-muted">二维码在本机生成，不联网。印刷或贴在物料上建议选 Q / H 级；发手机屏幕用 M 就够。</p>
      </div>
    </div>
  );
}

// Stands where a dialog of a later subsystem will be mounted, so that the
// button that opens it also has a way to close it: its overlay flag would
// otherwise stay set and keep the editing keys (undo among them) off.
import { useModalLayer } from './modal';

export const interimDialogText = '这部分还在做，做好后会在这里打开。';

export interface InterimDialogProps {
  title: string;
  onClose: () => void;
}

export function InterimDialog({ title, onClose }: InterimDialogProps) {
  useModalLayer(true, onClose);
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-modal="true" aria-label={title} className="w-[min(92vw,360px)] rounded-xl border border-border bg-surface p-5 text-ink shadow-2xl">
        <h2 className="text-base font-semibold">{title}</h2>
        <p className="mt-2 text-sm leading-6 text-ink-muted">{interimDialogText}</p>
        <div className="mt-4 flex justify-end">
          <button type="button" className="rounded-md border border-border px-3 py-1.5 text-sm hover:bg-surface-muted" onClick={onClose}>
            关闭
          </button>
        </div>
      </div>
    </div>
  );
}

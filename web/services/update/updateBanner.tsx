// The offer of an update, above the alert bar at the bottom centre.
import { updateBannerText } from './update';

export interface UpdateBannerProps {
  version: string;
  updating: boolean;
  onInstall: () => void;
  onDismiss: () => void;
}

export const installButtonLabel = '立即更新';
export const installingButtonLabel = '正在更新…';
export const dismissButtonLabel = '稍后';

export function UpdateBanner({ version, updating, onInstall, onDismiss }: UpdateBannerProps) {
  return (
    <div
      role="status"
      data-update-banner={version}
      className="fixed bottom-24 left-1/2 z-[59] flex w-[92%] max-w-[560px] -translate-x-1/2 items-center gap-3 rounded-lg border border-border bg-surface px-4 py-3 text-sm leading-6 text-ink shadow-lg"
    >
      <span className="min-w-0 flex-1">{updateBannerText(version)}</span>
      <button
        type="button"
        className="shrink-0 rounded-md bg-accent px-3 py-1 text-accent-ink disabled:cursor-not-allowed disabled:opacity-60"
        disabled={updating}
        onClick={onInstall}
      >
        {updating ? installingButtonLabel : installButtonLabel}
      </button>
      <button
        type="button"
        className="shrink-0 rounded-md px-3 py-1 text-ink-muted hover:bg-surface-muted"
        onClick={onDismiss}
      >
        {dismissButtonLabel}
      </button>
    </div>
  );
}

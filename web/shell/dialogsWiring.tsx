// The shell's own dialogs and strips: the update offer, the welcome and about
// dialogs (with the account), and the dialogs that work on the document (the
// asset picker, the import dialog, the close prompt).
import { useAboutAccount } from '../services/account/account';
import { useUpdater } from '../services/update/update';
import type { AppFrameProps } from './AppFrame';
import { AssetPickerMount } from './AssetPickerMount';
import { ClosePrompt } from './ClosePrompt';
import type { DocumentWiring } from './documentWiring';
import type { ShellCore } from './shellCore';
import { welcomeShortcutHint } from './shortcuts';
import { lazyView } from './lazyView';
import { WelcomeDialog } from './WelcomeDialog';

// The about and import dialogs load when first opened.
const AboutDialog = lazyView(() => import('./AboutDialog').then((m) => m.AboutDialog), { overlay: true });
const ImportDialog = lazyView(() => import('../writing/import/ImportDialog').then((m) => m.ImportDialog), { overlay: true });
import type { WritingWiring } from './writingWiring';

export function useDialogsWiring(core: ShellCore, documents: DocumentWiring) {
  const updater = useUpdater({ setStatus: core.statusLine.setStatus, setAlert: documents.setAlert });
  const { account, setAccount } = useAboutAccount(core.state.aboutOpen);
  return { updater, account, setAccount };
}

export type DialogsWiring = ReturnType<typeof useDialogsWiring>;

export function dialogsViews(core: ShellCore, dialogs: DialogsWiring, documents: DocumentWiring, writing: WritingWiring) {
  const { state, overlays } = core;
  const { setStatus } = core.statusLine;
  const { updater } = dialogs;
  const { flow, closePrompt } = documents;
  const { content } = writing;
  return {
    pendingUpdate: updater.pendingUpdate,
    updating: updater.updating,
    onInstallUpdate: () => void updater.handleInstallUpdate(),
    onDismissUpdate: () => updater.setPendingUpdate(null),
    shellDialogs: (
      <>
        {state.welcomeOpen && (
          <WelcomeDialog
            onClose={() => state.setWelcomeOpen(false)}
            onNew={() => void flow.handleNew()}
            onOpen={() => void flow.handleOpen()}
            onLoadDocument={(path, text) => void flow.loadSampleDocument(path, text)}
            shortcutHint={welcomeShortcutHint({ ...writing.shortcutActions, find: true })}
          />
        )}
        {state.aboutOpen && (
          <AboutDialog
            onClose={() => state.setAboutOpen(false)}
            onExportDiagnostics={() => void import('./AboutDialog').then((m) => m.exportDiagnosticsFile(setStatus))}
            onCheckUpdate={() => void updater.handleCheckUpdate()}
            updating={updater.updating}
            updateNote={updater.checkNote}
            account={dialogs.account}
            onAccountChange={dialogs.setAccount}
          />
        )}
      </>
    ),
    documentDialogs: (
      <>
        <AssetPickerMount picker={state.assetPicker} setPicker={state.setAssetPicker} assets={writing.assets} doc={state.doc} content={content} />
        {overlays.importOpen && (
          <ImportDialog
            onClose={() => overlays.setImportOpen(false)}
            onInsert={(markdown, label) => void content.insertImported(markdown, label)}
            highlightTheme={state.highlightThemeId}
          />
        )}
        <ClosePrompt
          open={state.closePromptOpen}
          draftNotWritten={closePrompt.draftNotWritten}
          onChoose={(choice) => void closePrompt.resolve(choice)}
        />
      </>
    ),
  } satisfies Partial<AppFrameProps> & { shellDialogs: unknown; documentDialogs: unknown };
}

// The shell's own dialogs and strips: the update offer, the welcome and about
// dialogs (with the account), and the dialogs that work on the document (the
// asset picker, the import dialog, the close prompt).
import { useAboutAccount } from '../services/account/account';
import { exportDiagnosticsFile, AboutDialog } from './AboutDialog';
import { useUpdater } from '../services/update/update';
import { ImportDialog } from '../writing/import/ImportDialog';
import type { AppFrameProps } from './AppFrame';
import { AssetPickerMount } from './AssetPickerMount';
import { ClosePrompt } from './ClosePrompt';
import type { DocumentWiring } from './documentWiring';
import type { ShellCore } from './shellCore';
import { welcomeShortcutHint } from './shortcuts';
import { WelcomeDialog } from './WelcomeDialog';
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
            onExportDiagnostics={() => void exportDiagnosticsFile(setStatus)}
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

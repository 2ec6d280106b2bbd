import { Fragment, useRef } from 'react';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import { ExtensionDialog } from './ExtensionDialog';
import { Notices } from './Notices';
import { PackagesPanel } from './PackagesPanel';
import { RepositoriesPanel } from './RepositoriesPanel';
import { SubTabBar } from './SubTabBar';
import { TEXTS } from './extensionTexts';
import { useExtensionSdk } from './useExtensionSdk';
import './extensionSdk.css';

export interface ExtensionSdkPageProps {
  dataProvider: StowlineDataProvider;
  sdkStatus: unknown;
}

export function ExtensionSdkPage({ dataProvider, sdkStatus }: ExtensionSdkPageProps) {
  const page = useExtensionSdk(dataProvider);
  // The focus goes back here when the dialog closes or the list is made anew
  // and the control that had it is gone.
  const addButton = useRef<HTMLButtonElement>(null);
  const toAddButton = () => addButton.current;

  if (sdkStatus === null) {
    return (
      <div className="extension-sdk-page">
        <div className="extension-sdk-empty">
          <p>{TEXTS.notReady}</p>
        </div>
      </div>
    );
  }

  return (
    <div className="extension-sdk-page">
      <Notices toasts={page.toasts} onDismiss={page.dismiss} />
      {/* A new refresh counter makes the tabs and lists anew (scrolled areas start over);
          the notices and the dialog stay as they are. */}
      <Fragment key={page.refreshCounter}>
        <SubTabBar
          current={page.subTab}
          busy={page.busy}
          onChange={(tab) => void page.changeTab(tab)}
          onAdd={page.openAdd}
          addRef={addButton}
        />
        {page.subTab === 'repositories' ? (
          <RepositoriesPanel
            extensions={page.extensions}
            selectedId={page.selectedId}
            busy={page.busy}
            onSelect={page.select}
            onToggleActivation={(ext) => void page.toggleActivation(ext)}
            onEdit={page.openEdit}
            onDelete={(ext) => void page.remove(ext)}
            focusFallback={toAddButton}
          />
        ) : (
          <PackagesPanel
            loading={page.packagesLoading}
            empty={page.packages.length === 0}
            details={page.details}
            onCloseDetails={page.closeDetails}
            tree={page.tree}
            expanded={page.expanded}
            installing={page.installing}
            {...page.treeActions}
          />
        )}
      </Fragment>
      {page.dialog.open && (
        <ExtensionDialog
          state={page.dialog}
          submitting={page.submitting}
          onChange={page.editDialog}
          onBrowse={() => void page.browse()}
          onCancel={page.closeDialog}
          onConfirm={() => void page.confirm()}
          returnFocus={toAddButton}
        />
      )}
    </div>
  );
}

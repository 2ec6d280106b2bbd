import { Fragment, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { ExtensionInformation, ExtensionPackageInfo } from '../../lib/types';
import { CLOSED_DIALOG, ExtensionDialog, type ExtensionDialogState } from './ExtensionDialog';
import { ExtensionPackageTree } from './ExtensionPackageTree';
import { PackageDetailPanel } from './PackageDetailPanel';
import {
  buildExtensionTree,
  packageDetails,
  toggleExpanded,
  type ExtensionTreeNode,
  type PackageDetails,
} from './extensionTree';
import { TEXTS, isActive, isDefault, outcomeOf, repositoryCellText, thrownMessage } from './extensionTexts';
import './extensionSdk.css';

export interface ExtensionSdkPageProps {
  dataProvider: StowlineDataProvider;
  sdkStatus: unknown;
}

interface Toast {
  id: number;
  type: 'success' | 'error';
  message: string;
}

const TAG = '[ExtensionSDK UI]';
const TOAST_MS = 5000;

export function ExtensionSdkPage({ dataProvider, sdkStatus }: ExtensionSdkPageProps) {
  const [extensions, setExtensions] = useState<ExtensionInformation[]>([]);
  const [packages, setPackages] = useState<ExtensionPackageInfo[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [dialog, setDialog] = useState<ExtensionDialogState>(CLOSED_DIALOG);
  const [submitting, setSubmitting] = useState(false);
  // Several list operations may overlap; the page is busy until the last ends.
  const [busyCount, setBusyCount] = useState(0);
  const [toasts, setToasts] = useState<Toast[]>([]);
  const [subTab, setSubTab] = useState<'repositories' | 'packages'>('repositories');
  // Every install under way, so the end of one leaves the others marked.
  const [installing, setInstalling] = useState<ReadonlySet<string>>(() => new Set());
  const [packagesLoading, setPackagesLoading] = useState(false);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [details, setDetails] = useState<PackageDetails | null>(null);
  const [refreshCounter, setRefreshCounter] = useState(0);
  const busy = busyCount > 0;

  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const submittingRef = useRef(false);
  const nextToastId = useRef(0);

  const tree = useMemo(() => buildExtensionTree(packages), [packages]);
  useEffect(() => setExpanded(new Set()), [tree]);

  const notify = useCallback((type: Toast['type'], message: string) => {
    const id = nextToastId.current++;
    setToasts((prev) => [...prev, { id, type, message }]);
    setTimeout(() => {
      if (mounted.current) setToasts((prev) => prev.filter((t) => t.id !== id));
    }, TOAST_MS);
  }, []);
  const dismiss = (id: number) => setToasts((prev) => prev.filter((t) => t.id !== id));
  const withBusy = async <T,>(work: () => Promise<T>): Promise<T> => {
    setBusyCount((n) => n + 1);
    try {
      return await work();
    } finally {
      setBusyCount((n) => n - 1);
    }
  };

  const reloadExtensions = async () => {
    const list = await dataProvider.getExtensionSdkData();
    if (mounted.current) setExtensions(list);
    return list;
  };
  const reloadPackages = async () => {
    const list = await dataProvider.getExtensionSdkPackages();
    if (mounted.current) setPackages(list);
    return list;
  };

  // 1. The extension list, once per visit.
  useEffect(() => {
    void withBusy(async () => {
      console.log(`${TAG} Loading extensions on mount...`);
      try {
        const list = await reloadExtensions();
        console.log(`${TAG} Received extensions:`, list);
        console.log(`${TAG} Extensions count:`, list.length);
        list.forEach((ext, i) =>
          console.log(`${TAG} Extension ${i + 1}:`, {
            id: ext.id,
            name: ext.name,
            repository: ext.repository,
            repotype: ext.repotype,
            activate: ext.activate,
            is_default_extension: ext.is_default_extension,
          }),
        );
      } catch (error) {
        console.error(`${TAG} Failed to load extension SDK data:`, error);
        notify('error', TEXTS.loadExtensionsFailed);
      }
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const browse = async () => {
    try {
      const result = await dataProvider.browseExtensionZipFile();
      if (!result.cancelled && result.filePath && mounted.current) {
        setDialog((d) => ({ ...d, repository: result.filePath }));
      }
    } catch (error) {
      console.error('Failed to browse for zip file:', error);
    }
  };

  // 4. Add or Save. The dialog closes on success and keeps what was typed on failure.
  const confirm = async () => {
    if (submittingRef.current) return;
    const { mode, id, name, repository } = dialog;
    if (name.trim() === '' || repository.trim() === '') {
      notify('error', TEXTS.emptyFields);
      return;
    }
    submittingRef.current = true;
    setSubmitting(true);
    console.log(`${TAG} handleDialogConfirm: Starting`, mode, 'operation');
    let succeeded = false;
    await withBusy(async () => {
      try {
        let result: unknown;
        if (mode === 'add') {
          console.log(`${TAG} handleDialogConfirm: Calling addExtensionSdk`);
          result = await dataProvider.addExtensionSdk(name, repository);
        } else {
          console.log(`${TAG} handleDialogConfirm: Calling modifyExtensionSdk`);
          result = await dataProvider.modifyExtensionSdk(id ?? '', name, repository);
        }
        console.log(`${TAG} handleDialogConfirm: Result:`, result);
        const outcome = outcomeOf(result, TEXTS.confirmFailed);
        if (outcome.ok) {
          succeeded = true;
          notify('success', outcome.message);
          console.log(`${TAG} handleDialogConfirm: Success, refreshing and reloading extensions...`);
          console.log(`${TAG} handleDialogConfirm: Calling refreshExtensionSdk...`);
          await dataProvider.refreshExtensionSdk();
          console.log(`${TAG} handleDialogConfirm: Reloaded extensions:`, await reloadExtensions());
          console.log(`${TAG} handleDialogConfirm: Reloading packages...`);
          console.log(`${TAG} handleDialogConfirm: Reloaded packages:`, (await reloadPackages()).length);
          setRefreshCounter((n) => {
            console.log(`${TAG} handleDialogConfirm: Refresh counter incremented to`, n + 1);
            return n + 1;
          });
        } else {
          console.log(`${TAG} handleDialogConfirm: Failed:`, outcome.message);
          notify('error', outcome.message);
        }
      } catch (error) {
        console.error(`${TAG} handleDialogConfirm: Error:`, error);
        notify('error', thrownMessage(error, TEXTS.confirmFailed));
      }
    });
    submittingRef.current = false;
    if (!mounted.current) return;
    setSubmitting(false);
    if (succeeded) setDialog(CLOSED_DIALOG);
  };

  // 5. Remove, without asking; default extensions stay.
  const remove = async (ext: ExtensionInformation) => {
    if (isDefault(ext)) {
      notify('error', TEXTS.defaultRemoval);
      return;
    }
    await withBusy(async () => {
      console.log(`${TAG} handleDelete: Starting delete for`, ext.id);
      try {
        const result = await dataProvider.removeExtensionSdk(ext.id);
        console.log(`${TAG} handleDelete: Result:`, result);
        const outcome = outcomeOf(result, TEXTS.deleteFailed);
        if (outcome.ok) {
          notify('success', outcome.message);
          setSelectedId((sel) => (sel === ext.id ? null : sel));
          console.log(`${TAG} handleDelete: Success, reloading extensions...`);
          console.log(`${TAG} handleDelete: Reloaded extensions:`, await reloadExtensions());
          setRefreshCounter((n) => n + 1);
          console.log(`${TAG} handleDelete: Refresh counter incremented`);
        } else {
          console.log(`${TAG} handleDelete: Failed:`, outcome.message);
          notify('error', outcome.message);
        }
      } catch (error) {
        console.error(`${TAG} handleDelete: Error:`, error);
        notify('error', thrownMessage(error, TEXTS.deleteFailed));
      }
    });
  };

  // 6. Activation switch: anything but "true" counts as inactive.
  const toggleActivation = async (ext: ExtensionInformation) => {
    const activate = !isActive(ext);
    await withBusy(async () => {
      console.log(`${TAG} handleToggleActivation: Toggling`, ext.id, 'to', activate);
      try {
        const result = await dataProvider.toggleExtensionSdkActivation(ext.id, activate);
        console.log(`${TAG} handleToggleActivation: Result:`, result);
        const outcome = outcomeOf(result, TEXTS.toggleFailed);
        if (outcome.ok) {
          notify('success', outcome.message);
          console.log(`${TAG} handleToggleActivation: Success, reloading extensions...`);
          console.log(`${TAG} handleToggleActivation: Reloaded extensions:`, await reloadExtensions());
        } else {
          console.log(`${TAG} handleToggleActivation: Failed:`, outcome.message);
          notify('error', outcome.message);
        }
      } catch (error) {
        console.error(`${TAG} handleToggleActivation: Error:`, error);
        notify('error', thrownMessage(error, TEXTS.toggleFailed));
      }
    });
  };

  // 7. Sub-tabs: choosing "Packages" loads the packages, also when already there.
  const changeTab = async (tab: 'repositories' | 'packages') => {
    console.log(`${TAG} handleTabChange: Changing tab to`, tab);
    setSubTab(tab);
    if (tab !== 'packages') return;
    setPackagesLoading(true);
    try {
      console.log(`${TAG} handleTabChange: Loading packages...`);
      const list = await reloadPackages();
      console.log(`${TAG} handleTabChange: Received packages:`, list);
      console.log(`${TAG} handleTabChange: Packages count:`, list.length);
      list.forEach((p, i) =>
        console.log(`${TAG} Package ${i + 1}:`, {
          packageName: p.packageName,
          version: p.version,
          extensionName: p.extensionName,
          extensionServer: p.extensionServer,
          installed: p.installed,
        }),
      );
    } catch (error) {
      console.error(`${TAG} handleTabChange: Failed to load packages:`, error);
      notify('error', TEXTS.loadPackagesFailed);
    } finally {
      if (mounted.current) setPackagesLoading(false);
    }
  };

  // The tree's handlers keep their identity, so unchanged rows are not drawn again.
  const actions = useRef({
    install: async (_node: ExtensionTreeNode, _isChild: boolean) => {},
    uninstall: async (_packageName: string) => {},
  });
  actions.current.install = async (node, isChild) => {
    const names = isChild ? [node.package.packageName] : node.packages.map((p) => p.packageName);
    console.log(`${TAG} Installing extension:`, node.name, 'with packages:', names);
    const packageName = node.package.packageName;
    setInstalling((prev) => new Set(prev).add(packageName));
    try {
      const outcome = outcomeOf(await dataProvider.installExtensionPackage(packageName), TEXTS.installFailed);
      notify(outcome.ok ? 'success' : 'error', outcome.message);
      if (outcome.ok) await reloadPackages();
    } catch (error) {
      notify('error', thrownMessage(error, TEXTS.installFailed));
    } finally {
      if (mounted.current) {
        setInstalling((prev) => {
          const next = new Set(prev);
          next.delete(packageName);
          return next;
        });
      }
    }
  };
  actions.current.uninstall = async (packageName) => {
    try {
      const outcome = outcomeOf(await dataProvider.uninstallExtensionPackage(packageName), TEXTS.uninstallFailed);
      notify(outcome.ok ? 'success' : 'error', outcome.message);
      if (outcome.ok) await reloadPackages();
    } catch (error) {
      notify('error', thrownMessage(error, TEXTS.uninstallFailed));
    }
  };
  const onToggle = useCallback((id: string) => setExpanded((prev) => toggleExpanded(prev, id)), []);
  const onDetails = useCallback((node: ExtensionTreeNode) => setDetails(packageDetails(node)), []);
  const onInstall = useCallback((node: ExtensionTreeNode, isChild: boolean) => void actions.current.install(node, isChild), []);
  const onUninstall = useCallback((node: ExtensionTreeNode) => void actions.current.uninstall(node.package.packageName), []);
  const onUninstallAll = useCallback((node: ExtensionTreeNode) => {
    for (const p of node.packages) void actions.current.uninstall(p.packageName);
  }, []);

  if (sdkStatus === null) {
    return (
      <div className="extension-sdk-page">
        <div className="extension-sdk-empty">
          <p>{TEXTS.notReady}</p>
        </div>
      </div>
    );
  }

  const selected = selectedId === null ? undefined : extensions.find((e) => e.id === selectedId);
  return (
    <div className="extension-sdk-page">
      {toasts.length > 0 && (
        <div className="extension-sdk-toast-container">
          {toasts.map((t) => (
            <div key={t.id} className={`extension-sdk-toast ${t.type === 'success' ? 'alert-success' : 'alert-error'}`} role="status">
              <span className="extension-sdk-toast-icon">{t.type === 'success' ? '✓' : '⚠'}</span>
              <span className="extension-sdk-toast-message">{t.message}</span>
              <button type="button" className="extension-sdk-toast-close" aria-label="Close" onClick={() => dismiss(t.id)}>
                ×
              </button>
            </div>
          ))}
        </div>
      )}
      {/* A new refresh counter makes the tabs and lists anew (scrolled areas start over);
          the notices and the dialog stay as they are. */}
      <Fragment key={refreshCounter}>
        <div className="extension-sdk-tabs">
          <button
            type="button"
            className={subTab === 'repositories' ? 'tab-button active' : 'tab-button'}
            onClick={() => void changeTab('repositories')}
          >
            Repositories
          </button>
          <button
            type="button"
            className={subTab === 'packages' ? 'tab-button active' : 'tab-button'}
            onClick={() => void changeTab('packages')}
          >
            Packages
          </button>
          <button
            type="button"
            className="tab-add-button"
            title="Add Extension"
            disabled={busy}
            onClick={() => setDialog({ open: true, mode: 'add', name: '', repository: '' })}
          >
            <span className="update-button-content">
              <img className="add-button-icon" src="/Add.svg" alt="Add" />
              <span className="add-button-text">Add Extension</span>
            </span>
          </button>
        </div>
        {subTab === 'repositories' ? (
          <div className="extension-sdk-table-container">
            {busy && extensions.length === 0 ? (
              <div className="extension-sdk-loading">Loading extensions...</div>
            ) : extensions.length === 0 ? (
              <div className="extension-sdk-empty">No extensions configured. Click "Add" to add a new extension.</div>
            ) : (
              <div className="repositories-section">
                <table className="extension-sdk-table repositories-table">
                  <thead>
                    <tr>
                      <th className="col-active">Active</th>
                      <th className="col-name">Name</th>
                      <th className="col-url">Repository URL</th>
                      <th className="col-action">Action</th>
                    </tr>
                  </thead>
                  <tbody>
                    {extensions.map((ext) => (
                      <tr key={ext.id} className={ext.id === selectedId ? 'selected' : undefined} onClick={() => setSelectedId(ext.id)}>
                        <td className="col-active">
                          <button
                            type="button"
                            className="activation-toggle"
                            title={isActive(ext) ? 'Deactivate' : 'Activate'}
                            disabled={busy}
                            onClick={(e) => {
                              e.stopPropagation();
                              void toggleActivation(ext);
                            }}
                          >
                            {isActive(ext) ? (
                              <img className="activation-icon" src="/Select.svg" alt="Active" />
                            ) : (
                              <img className="activation-icon" src="/Ellipse.svg" alt="Inactive" />
                            )}
                          </button>
                        </td>
                        <td className="col-name">{ext.name}</td>
                        <td className="col-url url-cell" title={ext.repository}>
                          {repositoryCellText(ext)}
                        </td>
                        <td className="col-action action-cell">
                          <button
                            type="button"
                            className="btn-icon btn-action"
                            title="Edit"
                            aria-label="Edit"
                            disabled={busy || isDefault(ext)}
                            onClick={(e) => {
                              e.stopPropagation();
                              setDialog({ open: true, mode: 'edit', id: ext.id, name: ext.name, repository: ext.repository });
                            }}
                          >
                            <img className="action-icon" src="/Edit.svg" alt="Edit" />
                          </button>
                          <button
                            type="button"
                            className="btn-icon btn-action btn-danger"
                            title="Delete"
                            aria-label="Delete"
                            disabled={busy || isDefault(ext)}
                            onClick={(e) => {
                              e.stopPropagation();
                              void remove(ext);
                            }}
                          >
                            <img className="action-icon" src="/Trash.svg" alt="Delete" />
                          </button>
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
                {selected ? (
                  <div className="selected-details-section">
                    <h3 className="details-section-title">Selected Extension Details</h3>
                    <table className="extension-sdk-table details-table">
                      <thead>
                        <tr>
                          <th>Name</th>
                          <th>Vendor</th>
                          <th>Repository URL</th>
                          <th>Description</th>
                        </tr>
                      </thead>
                      <tbody>
                        <tr>
                          <td className="details-col-name">{selected.name}</td>
                          <td className="details-col-vendor">{selected.vendor || 'Unknown'}</td>
                          <td className="details-col-url url-cell" title={selected.repository}>
                            {selected.repository}
                          </td>
                          <td className="details-col-description">{selected.description || 'No description available'}</td>
                        </tr>
                      </tbody>
                    </table>
                  </div>
                ) : selectedId === null ? (
                  <div className="no-selection-message">Select an extension from the list above to view details</div>
                ) : null}
              </div>
            )}
          </div>
        ) : (
          <div className="extension-sdk-packages-container">
            {packagesLoading ? (
              <div className="extension-sdk-loading">Loading packages...</div>
            ) : packages.length === 0 ? (
              <div className="extension-sdk-empty">No extension packages available. Activate an extension and click Refresh.</div>
            ) : (
              <div className="extension-sdk-tree-layout">
                <ExtensionPackageTree
                  tree={tree}
                  expanded={expanded}
                  installing={installing}
                  onToggle={onToggle}
                  onDetails={onDetails}
                  onInstall={onInstall}
                  onUninstall={onUninstall}
                  onUninstallAll={onUninstallAll}
                />
                {details && <PackageDetailPanel details={details} onClose={() => setDetails(null)} />}
              </div>
            )}
          </div>
        )}
      </Fragment>
      {dialog.open && (
        <ExtensionDialog
          state={dialog}
          submitting={submitting}
          onChange={(change) => setDialog((d) => ({ ...d, ...change }))}
          onBrowse={() => void browse()}
          onCancel={() => setDialog(CLOSED_DIALOG)}
          onConfirm={() => void confirm()}
        />
      )}
    </div>
  );
}

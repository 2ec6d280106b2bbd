import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { ExtensionInformation, ExtensionPackageInfo } from '../../lib/types';
import { CLOSED_DIALOG, type ExtensionDialogState } from './ExtensionDialog';
import {
  buildExtensionTree,
  packageDetails,
  toggleExpanded,
  type ExtensionTreeNode,
  type PackageDetails,
} from './extensionTree';
import { TEXTS, isActive, isDefault, outcomeOf, thrownMessage } from './extensionTexts';

export interface Toast {
  id: number;
  type: 'success' | 'error';
  message: string;
  /** The extension's or the package's name the message tells of, if any. */
  name?: string;
}

export type SubTab = 'repositories' | 'packages';

const TAG = '[ExtensionSDK UI]';
const TOAST_MS = 5000;

// The state of the extension SDK tab and every operation on it. The tab is made
// anew at each visit, so all of this lives as long as the page that uses it.
export function useExtensionSdk(dataProvider: StowlineDataProvider) {
  const [extensions, setExtensions] = useState<ExtensionInformation[]>([]);
  const [packages, setPackages] = useState<ExtensionPackageInfo[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [dialog, setDialog] = useState<ExtensionDialogState>(CLOSED_DIALOG);
  const [submitting, setSubmitting] = useState(false);
  // Several list operations may overlap; the page is busy until the last ends.
  const [busyCount, setBusyCount] = useState(0);
  const [toasts, setToasts] = useState<Toast[]>([]);
  const [subTab, setSubTab] = useState<SubTab>('repositories');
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

  const notify = useCallback((type: Toast['type'], message: string, name?: string) => {
    const id = nextToastId.current++;
    setToasts((prev) => [...prev, { id, type, message, name }]);
    setTimeout(() => {
      if (mounted.current) setToasts((prev) => prev.filter((t) => t.id !== id));
    }, TOAST_MS);
  }, []);
  const dismiss = (id: number) => setToasts((prev) => prev.filter((t) => t.id !== id));
  const withBusy = async <T>(work: () => Promise<T>): Promise<T> => {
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

  // One call of a step on the extension `name`, answering an OperationResult: its result
  // logged, its message shown, and on success the step's own follow-up. The texts name
  // the step. True when the call succeeded, also should its follow-up fail.
  const runStep = async (
    step: string,
    name: string,
    failureText: string,
    call: () => Promise<unknown>,
    onSuccess: () => Promise<void>,
  ) => {
    let succeeded = false;
    try {
      const result = await call();
      console.log(`${TAG} ${step}: Result:`, result);
      const outcome = outcomeOf(result, failureText);
      if (outcome.ok) {
        succeeded = true;
        notify('success', outcome.message, name);
        await onSuccess();
      } else {
        console.log(`${TAG} ${step}: Failed:`, outcome.message);
        notify('error', outcome.message, name);
      }
    } catch (error) {
      console.error(`${TAG} ${step}: Error:`, error);
      notify('error', thrownMessage(error, failureText), name);
    }
    return succeeded;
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
    const succeeded = await withBusy(() =>
      runStep(
        'handleDialogConfirm',
        name,
        TEXTS.confirmFailed,
        () => {
          if (mode === 'add') {
            console.log(`${TAG} handleDialogConfirm: Calling addExtensionSdk`);
            return dataProvider.addExtensionSdk(name, repository);
          }
          console.log(`${TAG} handleDialogConfirm: Calling modifyExtensionSdk`);
          return dataProvider.modifyExtensionSdk(id ?? '', name, repository);
        },
        async () => {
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
        },
      ),
    );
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
    await withBusy(() => {
      console.log(`${TAG} handleDelete: Starting delete for`, ext.id);
      return runStep('handleDelete', ext.name, TEXTS.deleteFailed, () => dataProvider.removeExtensionSdk(ext.id), async () => {
        setSelectedId((sel) => (sel === ext.id ? null : sel));
        console.log(`${TAG} handleDelete: Success, reloading extensions...`);
        console.log(`${TAG} handleDelete: Reloaded extensions:`, await reloadExtensions());
        setRefreshCounter((n) => n + 1);
        console.log(`${TAG} handleDelete: Refresh counter incremented`);
      });
    });
  };

  // 6. Activation switch: anything but "true" counts as inactive.
  const toggleActivation = async (ext: ExtensionInformation) => {
    const activate = !isActive(ext);
    await withBusy(() => {
      console.log(`${TAG} handleToggleActivation: Toggling`, ext.id, 'to', activate);
      return runStep(
        'handleToggleActivation',
        ext.name,
        TEXTS.toggleFailed,
        () => dataProvider.toggleExtensionSdkActivation(ext.id, activate),
        async () => {
          console.log(`${TAG} handleToggleActivation: Success, reloading extensions...`);
          console.log(`${TAG} handleToggleActivation: Reloaded extensions:`, await reloadExtensions());
        },
      );
    });
  };

  // 7. Sub-tabs: choosing "Packages" loads the packages, also when already there.
  const changeTab = async (tab: SubTab) => {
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
      notify(outcome.ok ? 'success' : 'error', outcome.message, packageName);
      if (outcome.ok) await reloadPackages();
    } catch (error) {
      notify('error', thrownMessage(error, TEXTS.installFailed), packageName);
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
      notify(outcome.ok ? 'success' : 'error', outcome.message, packageName);
      if (outcome.ok) await reloadPackages();
    } catch (error) {
      notify('error', thrownMessage(error, TEXTS.uninstallFailed), packageName);
    }
  };
  const onToggle = useCallback((id: string) => setExpanded((prev) => toggleExpanded(prev, id)), []);
  const onDetails = useCallback((node: ExtensionTreeNode) => setDetails(packageDetails(node)), []);
  const onInstall = useCallback((node: ExtensionTreeNode, isChild: boolean) => void actions.current.install(node, isChild), []);
  const onUninstall = useCallback((node: ExtensionTreeNode) => void actions.current.uninstall(node.package.packageName), []);
  const onUninstallAll = useCallback((node: ExtensionTreeNode) => {
    for (const p of node.packages) void actions.current.uninstall(p.packageName);
  }, []);

  return {
    extensions,
    packages,
    tree,
    selectedId,
    dialog,
    submitting,
    busy,
    toasts,
    subTab,
    installing,
    packagesLoading,
    expanded,
    details,
    refreshCounter,
    select: setSelectedId,
    dismiss,
    openAdd: () => setDialog({ open: true, mode: 'add', name: '', repository: '' }),
    openEdit: (ext: ExtensionInformation) =>
      setDialog({ open: true, mode: 'edit', id: ext.id, name: ext.name, repository: ext.repository }),
    editDialog: (change: Partial<Pick<ExtensionDialogState, 'name' | 'repository'>>) =>
      setDialog((d) => ({ ...d, ...change })),
    closeDialog: () => setDialog(CLOSED_DIALOG),
    closeDetails: () => setDetails(null),
    browse,
    confirm,
    remove,
    toggleActivation,
    changeTab,
    treeActions: { onToggle, onDetails, onInstall, onUninstall, onUninstallAll },
  };
}

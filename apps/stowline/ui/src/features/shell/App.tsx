// The root of window "main": title bar, header, tabs and footer, and the state
// that must outlive a switch of tabs or that the footer shows.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import {
  currentWindow,
  emit,
  HostEvent,
  listen,
  logFailedSubscription,
  openUrl,
  WebviewWindow,
} from '../../lib/host';
import { ISSUE_REPORT_URL } from '../../lib/settings';
import { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type {
  InstallStatusMap,
  LatestVersions,
  OperationInProgress,
  ProgressPayload,
  SdkVersionRow,
  StowlineData,
} from '../../lib/types';
import AppFooter from '../footer/AppFooter';
import { operationMessage as footerOperationMessage } from '../footer/footerText';
import { UpdateRun } from '../installed-packages/updateRun';
import { appendLog, parseServerLog, utcTimestamp, type LogEntry } from '../footer/serverLog';
import { mergeServiceStatus, newlyFailed } from '../sdk-installation/versionCards';
import { TAB_COMPONENTS, TABS, type TabId } from '../tabs';
import AppHeader from './AppHeader';
import { applyProgress, INITIAL_PROGRESS, operationFromProgress, type ProgressValues } from './progress';
import { REPOSITORY_WINDOW_HEIGHT, REPOSITORY_WINDOW_WIDTH, repositoryWindowPosition } from './placement';
import TitleBar from './TitleBar';
import { latestVersions, sdkVersionRows } from './versions';

const SPLASH_MS = 1000;
const { InstalledPackagesView, AdvancedSdkInstallation, ExtensionSdkPage } = TAB_COMPONENTS;

export default function App() {
  const [provider] = useState(() => new StowlineDataProvider());
  const [showSplash, setShowSplash] = useState(true);
  const [activeTab, setActiveTab] = useState<TabId>('packages');
  const [stowlineData, setStowlineData] = useState<StowlineData>({ packages: [], sdkStatus: null });
  const [hasUpdatesAvailable, setHasUpdatesAvailable] = useState(false);
  const [preFetchedSdkVersions, setPreFetchedSdkVersions] = useState<SdkVersionRow[]>([]);
  const [preFetchedAvailableVersions, setPreFetchedAvailableVersions] = useState<LatestVersions | null>(null);
  const [installStatus, setInstallStatus] = useState<InstallStatusMap>({});
  const [isInstalling, setIsInstalling] = useState(false);
  const [operationInProgress, setOperationState] = useState<OperationInProgress | null>(null);
  const [progress, setProgress] = useState<ProgressValues>(INITIAL_PROGRESS);
  // The SDK update belongs to the window: the tab that starts it may be gone before it ends.
  const [update] = useState(() => new UpdateRun(provider, setStowlineData));
  const isUpdating = useSyncExternalStore(update.subscribe, update.getSnapshot).installing;
  const [repoWindowOpen, setRepoWindowOpen] = useState(false);
  const [hasError, setHasError] = useState(false);
  const [failedOperation, setFailedOperation] = useState<OperationInProgress | null>(null);
  const [isExpanded, setIsExpanded] = useState(false);
  const [logs, setLogs] = useState<LogEntry[]>([]);

  // What the handlers registered once must read as it is now.
  const current = useRef({ isInstalling, operationInProgress, isUpdating });
  current.current = { isInstalling, operationInProgress, isUpdating };
  // The last SDK install or uninstall the Advanced tab started: the operation a new failure belongs to.
  const lastSdkOperation = useRef<OperationInProgress | null>(null);
  const logCounter = useRef(0);
  const previousStatus = useRef<InstallStatusMap>({});
  // The repository window: set at the click, so a second click while it opens or is open does nothing.
  const repoWindow = useRef<'closed' | 'opening' | 'open'>('closed');

  const setOperation = useCallback((operation: OperationInProgress | null) => {
    current.current.operationInProgress = operation;
    setOperationState(operation);
  }, []);
  const setOperationInProgress = useCallback(
    (operation: OperationInProgress | null) => {
      if (operation) lastSdkOperation.current = operation;
      setOperation(operation);
    },
    [setOperation],
  );
  const setProgressPercentage = useCallback((value: number) => setProgress((p) => ({ ...p, progress: value })), []);
  const operationFlag = () => {
    const c = current.current;
    return (c.isInstalling && c.operationInProgress !== null) || c.isUpdating;
  };

  // The error flag follows the card statuses; the log panel closes once no card has failed.
  // Every new failure names the operation it ends, not only the first one.
  useEffect(() => {
    const error = Object.values(installStatus).includes('error');
    if (newlyFailed(previousStatus.current, installStatus)) setFailedOperation(lastSdkOperation.current);
    if (!error) setFailedOperation(null);
    previousStatus.current = installStatus;
    setHasError(error);
    if (!error) setIsExpanded(false);
  }, [installStatus]);

  useEffect(() => {
    emit('sdk-operation-in-progress', { inProgress: operationFlag() }).catch((error) =>
      console.debug('Failed to emit sdk-operation-in-progress event:', error),
    );
  }, [isInstalling, operationInProgress, isUpdating]);

  const fetchVersions = useCallback(async () => {
    const view = await provider.getAvailablePlatformVersionsWithStatus();
    setPreFetchedAvailableVersions((previous) => latestVersions(view, previous));
    if (view.installedVersions) {
      const installed = view.installedVersions;
      setPreFetchedSdkVersions(sdkVersionRows(installed));
      setInstallStatus((map) => (Object.keys(map).length === 0 ? map : mergeServiceStatus(map, installed)));
    }
  }, [provider]);

  const checkForUpdate = useCallback(
    (failure: string) =>
      provider.checkForUpdate().then(setHasUpdatesAvailable, (error) => console.error(failure, error)),
    [provider],
  );

  useEffect(() => {
    const stopData = provider.onStowlineDataChange(setStowlineData);
    // Each subscription is asked for at once; one that fails is logged and never stops the others.
    const on = <T,>(name: string, handler: Parameters<typeof listen<T>>[1]) =>
      logFailedSubscription(listen<T>(name, handler), `"${name}"`);
    const subscriptions = [
      on('repository-config-changed', () => {
        void checkForUpdate('Failed to check for updates after repository change:');
      }),
      on('request-sdk-operation-state', () => {
        emit('sdk-operation-in-progress', { inProgress: operationFlag() }).catch((error) =>
          console.debug('Failed to emit sdk-operation-in-progress state response:', error),
        );
      }),
      on('sdk-operation-complete', (e) => {
        console.log('SDK operation complete:', e.payload);
        void fetchVersions();
        void provider.getStowlineData().then(setStowlineData);
      }),
      on<ProgressPayload>('progress', (e) => {
        const payload = e.payload ?? {};
        console.log('Progress event received:', payload);
        setProgress((p) => applyProgress(p, payload));
        // A package's record names its progress only; it never becomes the
        // operation an SDK failure is reported under (that is lastSdkOperation).
        const started = operationFromProgress(current.current.operationInProgress, payload);
        if (started) setOperation(started);
      }),
      on<string>('server-log', (e) => {
        const text = String(e.payload);
        console.log('Server log received:', text);
        const { level, message } = parseServerLog(text);
        const entry = { id: logCounter.current++, timestamp: utcTimestamp(new Date()), level, message };
        setLogs((list) => appendLog(list, entry));
      }),
    ];
    provider.getStowlineData().then(setStowlineData);
    void checkForUpdate('Failed to check for updates:');
    void fetchVersions();
    const timer = setTimeout(() => setShowSplash(false), SPLASH_MS);
    return () => {
      clearTimeout(timer);
      stopData();
      for (const s of subscriptions) void s.then((un) => un());
    };
  }, [provider, checkForUpdate, fetchVersions, setOperation]);

  const openRepositoryWindow = useCallback(async () => {
    if (repoWindow.current !== 'closed') return;
    repoWindow.current = 'opening';
    setRepoWindowOpen(true);
    const closed = () => {
      repoWindow.current = 'closed';
      setRepoWindowOpen(false);
    };
    try {
      const main = currentWindow();
      const [position, size, scale] = await Promise.all([main.outerPosition(), main.outerSize(), main.scaleFactor()]);
      const { x, y } = repositoryWindowPosition(position, size, scale);
      const repo = new WebviewWindow('repository', {
        url: '/repository',
        title: 'Repository',
        width: REPOSITORY_WINDOW_WIDTH,
        height: REPOSITORY_WINDOW_HEIGHT,
        x,
        y,
        closable: true,
        focus: true,
        resizable: false,
        decorations: false,
        transparent: true,
      });
      const of = (name: string) => `"${name}" of window "repository"`;
      void logFailedSubscription(
        repo.once(HostEvent.WEBVIEW_CREATED, () => {
          if (repoWindow.current === 'opening') repoWindow.current = 'open';
        }),
        of(HostEvent.WEBVIEW_CREATED),
      );
      void logFailedSubscription(
        repo.once(HostEvent.WINDOW_DESTROYED, () => {
          closed();
          main.setFocus().catch(() => {});
        }),
        of(HostEvent.WINDOW_DESTROYED),
      );
      void logFailedSubscription(
        repo.once<string>(HostEvent.WEBVIEW_ERROR, (e) => {
          console.error('Repo test window error:', e.payload);
          closed();
        }),
        of(HostEvent.WEBVIEW_ERROR),
      );
    } catch (error) {
      console.error('Failed to create repo test window:', error);
      closed();
    }
  }, []);

  const openIssueReport = useCallback(() => {
    openUrl(ISSUE_REPORT_URL).catch((error) => console.error('Failed to open issue report URL:', error));
  }, []);

  const onSdkVersionsChange = useCallback((rows: SdkVersionRow[], latest: LatestVersions | null) => {
    setPreFetchedSdkVersions(rows);
    setPreFetchedAvailableVersions(latest);
  }, []);

  if (showSplash) {
    return (
      <div className="App">
        <TitleBar title="Stowline" />
        <div className="app-loading-container">
          <div className="app-loading-spinner" />
          <div className="app-loading-text">Loading Stowline...</div>
        </div>
      </div>
    );
  }

  const isEmpty = stowlineData.sdkStatus === null || stowlineData.packages.length === 0;
  const sdkOperation = isInstalling ? operationInProgress : null;
  const operationMessage = footerOperationMessage(sdkOperation, failedOperation);

  return (
    <div className="App">
      <TitleBar title="Stowline" />
      <AppHeader onRepositoryClick={openRepositoryWindow} onIssueReportClick={openIssueReport} />
      <div className="tab-navigation">
        {TABS.map((tab) => (
          <div
            key={tab.id}
            className={`tab-item${activeTab === tab.id ? ' active' : ''}`}
            onClick={() => setActiveTab(tab.id)}
          >
            <span className="tab-text">{tab.text}</span>
          </div>
        ))}
      </div>
      <div className="body-container">
        <div className={`tab-content-container${isEmpty ? ' empty' : ''}`}>
          {activeTab === 'packages' && (
            <div className="installed-packages">
              <InstalledPackagesView
                dataProvider={provider}
                stowlineData={stowlineData}
                setStowlineData={setStowlineData}
                hasUpdatesAvailable={hasUpdatesAvailable}
                update={update}
                sdkOperationRunning={sdkOperation !== null}
              />
            </div>
          )}
          {activeTab === 'advanced' && (
            <AdvancedSdkInstallation
              dataProvider={provider}
              installStatus={installStatus}
              setInstallStatus={setInstallStatus}
              isInstalling={isInstalling}
              setIsInstalling={setIsInstalling}
              operationInProgress={operationInProgress}
              setOperationInProgress={setOperationInProgress}
              setProgressPercentage={setProgressPercentage}
              preFetchedSdkVersions={preFetchedSdkVersions}
              preFetchedAvailableVersions={preFetchedAvailableVersions}
              sdkStatus={stowlineData.sdkStatus}
              onSdkVersionsChange={onSdkVersionsChange}
              updateRunning={isUpdating}
            />
          )}
          {activeTab === 'extension' && <ExtensionSdkPage dataProvider={provider} sdkStatus={stowlineData.sdkStatus} />}
        </div>
      </div>
      <AppFooter
        isVisible={sdkOperation !== null || isUpdating}
        operationMessage={operationMessage}
        processId={progress.processId}
        progressPercentage={progress.progress}
        maxProgress={progress.maxProgress}
        valueFormat={progress.valueFormat}
        isUpdateOperation={isUpdating}
        hasError={hasError}
        failedOperation={failedOperation?.type ?? null}
        onToggleExpand={() => setIsExpanded((v) => !v)}
        isExpanded={isExpanded}
        logs={logs}
      />
      {repoWindowOpen && <div className="repo-window-overlay" />}
    </div>
  );
}

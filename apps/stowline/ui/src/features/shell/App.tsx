// The root of window "main": title bar, header, tabs and footer, and the state
// that must outlive a switch of tabs or that the footer shows. A tab is made
// anew at every switch; the title bar is the same one from the splash on.
import { Fragment, useCallback, useRef, useState, useSyncExternalStore } from 'react';
import { useModalLayer } from '../../components/modalLayer';
import { openUrl } from '../../lib/host';
import { ISSUE_REPORT_URL } from '../../lib/settings';
import { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import { useHostEvent } from '../../lib/useHostEvent';
import { ExtensionSdkPage } from '../extension-sdk/ExtensionSdkPage';
import AppFooter from '../footer/AppFooter';
import { operationMessage } from '../footer/footerText';
import { useServerLog } from '../footer/useServerLog';
import { InstalledPackagesView } from '../installed-packages/InstalledPackagesView';
import { UpdateRun } from '../installed-packages/updateRun';
import { AdvancedSdkInstallation } from '../sdk-installation/AdvancedSdkInstallation';
import AppHeader from './AppHeader';
import SplashScreen, { useSplash } from './SplashScreen';
import TabNavigation, { type TabId } from './TabNavigation';
import TitleBar from './TitleBar';
import { useOperationFailure } from './useOperationFailure';
import { useOperationProgress } from './useOperationProgress';
import { useRepositoryWindow } from './useRepositoryWindow';
import { useSdkVersions } from './useSdkVersions';
import { useStowlineData } from './useStowlineData';

export default function App() {
  const [provider] = useState(() => new StowlineDataProvider());
  const [activeTab, setActiveTab] = useState<TabId>('packages');
  const versions = useSdkVersions(provider);
  // A service that answers only after start-up also brings the versions it could
  // not give then, and the tab shown meanwhile (which found nothing to list) is
  // made anew, so it loads what it lists.
  const [serviceFound, setServiceFound] = useState(0);
  const onServiceFound = useCallback(() => {
    void versions.refresh();
    setServiceFound((n) => n + 1);
  }, [versions.refresh]);
  const { stowlineData, setStowlineData, hasUpdatesAvailable, reload } = useStowlineData(provider, onServiceFound);
  // The SDK update belongs to the window: the tab that starts it may be gone before it ends.
  const [update] = useState(() => new UpdateRun(provider, setStowlineData));
  const isUpdating = useSyncExternalStore(update.subscribe, update.getSnapshot).installing;
  const operation = useOperationProgress(isUpdating);
  const failure = useOperationFailure(versions.installStatus, operation.lastSdkOperation);
  const logs = useServerLog();
  const repositoryWindow = useRepositoryWindow();
  const showSplash = useSplash();
  // While the repository window is open nothing else of this window takes input.
  const overlay = useRef<HTMLDivElement>(null);
  useModalLayer(overlay, repositoryWindow.isOpen);

  useHostEvent('sdk-operation-complete', (e) => {
    console.log('SDK operation complete:', e.payload);
    void versions.refresh();
    void reload();
  });

  const openIssueReport = useCallback(() => {
    openUrl(ISSUE_REPORT_URL).catch((error) => console.error('Failed to open issue report URL:', error));
  }, []);

  const isEmpty = stowlineData.sdkStatus === null || stowlineData.packages.length === 0;
  const { sdkOperation, progress } = operation;

  return (
    <div className="App">
      <TitleBar title="Stowline" />
      {showSplash ? (
        <SplashScreen />
      ) : (
        <>
          <AppHeader onRepositoryClick={repositoryWindow.open} onIssueReportClick={openIssueReport} />
          <TabNavigation active={activeTab} onSelect={setActiveTab} />
          <div className="body-container">
            <div className={`tab-content-container${isEmpty ? ' empty' : ''}`}>
              <Fragment key={serviceFound}>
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
                    installStatus={versions.installStatus}
                    setInstallStatus={versions.setInstallStatus}
                    isInstalling={operation.isInstalling}
                    setIsInstalling={operation.setIsInstalling}
                    operationInProgress={operation.operationInProgress}
                    setOperationInProgress={operation.setOperationInProgress}
                    setProgressPercentage={operation.setProgressPercentage}
                    preFetchedSdkVersions={versions.sdkVersions}
                    preFetchedAvailableVersions={versions.availableVersions}
                    sdkStatus={stowlineData.sdkStatus}
                    onSdkVersionsChange={versions.onSdkVersionsChange}
                    updateRunning={isUpdating}
                  />
                )}
                {activeTab === 'extension' && <ExtensionSdkPage dataProvider={provider} sdkStatus={stowlineData.sdkStatus} />}
              </Fragment>
            </div>
          </div>
          <AppFooter
            isVisible={sdkOperation !== null || isUpdating}
            operationMessage={operationMessage(sdkOperation, failure.failedOperation)}
            processId={progress.processId}
            progressPercentage={progress.progress}
            maxProgress={progress.maxProgress}
            valueFormat={progress.valueFormat}
            isUpdateOperation={isUpdating}
            hasError={failure.hasError}
            failedOperation={failure.failedOperation?.type ?? null}
            onToggleExpand={failure.toggleExpanded}
            isExpanded={failure.isExpanded}
            logs={logs}
          />
        </>
      )}
      {repositoryWindow.isOpen && (
        <div ref={overlay} className="repo-window-overlay" onMouseDown={repositoryWindow.raise} />
      )}
    </div>
  );
}

import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { StowlineData } from '../../lib/types';
import { dragRegion } from '../../lib/host';
import { countCategories } from './packageTree';
import { Popup } from '../../components/Popup';
import { RestingButton } from '../../components/RestingButton';
import { TreeView } from './TreeView';
import { UpdateRun, type UpdateReport } from './updateRun';
import './installedPackages.css';

export interface InstalledPackagesViewProps {
  dataProvider: StowlineDataProvider;
  stowlineData: StowlineData;
  setStowlineData: (data: StowlineData) => void;
  hasUpdatesAvailable?: boolean;
  /** Told true when an update install starts and false when its busy period ends (own update only). */
  onUpdateInProgress?: (inProgress: boolean) => void;
  /** The window's update, which outlives the tab; without it the tab keeps one of its own. */
  update?: UpdateRun;
  /** Another SDK operation of the window runs: the button waits for its end. */
  sdkOperationRunning?: boolean;
}

export function InstalledPackagesView({
  dataProvider,
  stowlineData,
  setStowlineData,
  hasUpdatesAvailable = false,
  onUpdateInProgress,
  update: windowUpdate,
  sdkOperationRunning = false,
}: InstalledPackagesViewProps) {
  const [ownUpdate] = useState(() => (windowUpdate ? null : new UpdateRun(dataProvider, setStowlineData)));
  const update = windowUpdate ?? ownUpdate!;
  const { available: updateAvailable, busy, installing } = useSyncExternalStore(update.subscribe, update.getSnapshot);
  const [checking, setChecking] = useState(false);
  const [loading, setLoading] = useState(true);
  // What this tab tells of an update it started: it goes with the tab (a tab
  // that is gone sets nothing), while the update runs on to its end.
  const [successOpen, setSuccessOpen] = useState(false);
  const [installError, setInstallError] = useState<string | null>(null);
  const [banner, setBanner] = useState<string | null>(null);
  const report = useMemo<UpdateReport>(
    () => ({ installed: () => setSuccessOpen(true), installFailed: setInstallError, checkFailed: setBanner }),
    [],
  );
  const press = () => {
    if (updateAvailable) setInstallError(null);
    void update.press(report);
  };
  const onUpdateInProgressRef = useRef(onUpdateInProgress);
  onUpdateInProgressRef.current = onUpdateInProgress;

  useEffect(() => update.setAvailable(hasUpdatesAvailable), [update, hasUpdatesAvailable]);
  useEffect(() => setLoading(false), []);

  const reportedInstalling = useRef(installing);
  useEffect(() => {
    if (reportedInstalling.current === installing) return;
    reportedInstalling.current = installing;
    onUpdateInProgressRef.current?.(installing);
  }, [installing]);

  // On display and on every new data: check for updates and hold exactly one
  // update-available listener. A check answering after the tab is gone is dropped.
  useEffect(() => {
    console.log('Stowline received externalStowlineData:', stowlineData);
    console.log('Stowline using stowlineData:', stowlineData);
    let live = true;
    setChecking(true);
    dataProvider
      .checkForUpdate()
      .then((available) => {
        if (live) update.setAvailable(available);
      })
      .catch((error: unknown) => console.error('Failed to check for updates:', error))
      .finally(() => {
        if (live) setChecking(false);
      });
    const unlisten = dataProvider.onUpdateAvailable((info) => {
      console.log('[Stowline] Received update-available event:', info);
      update.setAvailable(info.available);
    });
    return () => {
      live = false;
      unlisten();
    };
  }, [dataProvider, update, stowlineData]);

  const packages = stowlineData.packages;
  const ready = stowlineData.sdkStatus !== null;

  if (loading && packages.length === 0) {
    return (
      <div className="loading-container-enhanced">
        <div className="loading-spinner-enhanced" />
        <p className="loading-text">Loading packages...</p>
      </div>
    );
  }

  // The badge sits at the right end of the wide ("enabled") button; the narrow
  // one has no room beside "Update", so it shows no badge.
  const wide = updateAvailable && !busy && !sdkOperationRunning;
  const badge = wide && !checking;
  return (
    <div className="stowline installed-packages">
      <Popup
        isOpen={successOpen}
        title="Package update"
        width={300}
        height={128}
        customClass="repo-config"
        onOk={() => setSuccessOpen(false)}
      >
        The Korvo SDK has been successfully updated
      </Popup>
      <Popup
        isOpen={installError !== null}
        title="Package update"
        width={300}
        height={150}
        customClass="repo-config"
        onOk={() => setInstallError(null)}
      >
        <p className="popup-text">{`Error: ${installError ?? ''}`}</p>
      </Popup>
      {banner !== null && (
        <div className="error-message-enhanced mb-4" role="alert">
          <div className="error-content-enhanced">
            <span className="error-icon-enhanced">⚠️</span>
            <span className="error-text-enhanced">{`Error: ${banner}`}</span>
          </div>
          <button type="button" className="error-dismiss-enhanced" onClick={() => setBanner(null)}>
            ×
          </button>
        </div>
      )}
      {packages.length > 0 && ready && (
        <div className="body-header" {...dragRegion}>
          <div className="package-info">
            <div className="package-count-item">
              <span className="package-count-number">{countCategories(packages)}</span>
              <span className="package-count-text">Categories</span>
            </div>
            <div className="divider" />
            <div className="package-count-item">
              <span className="package-count-number">{packages.length}</span>
              <span className="package-count-text">Packages</span>
            </div>
          </div>
          <div className="pkg-update-button">
            <RestingButton
              className={wide ? 'update-button enabled' : 'update-button disabled'}
              resting={checking || busy || sdkOperationRunning}
              onClick={press}
            >
              <img className="update-button-icon" src="/Update.svg" alt="Update" />
              <span className="update-button-text">Update</span>
              {badge && <span className="update-new-label">New</span>}
            </RestingButton>
          </div>
        </div>
      )}
      <div className="package-list-container">
        <div className="stowline-list">
          {!ready ? (
            <p className="empty-state">Server is not ready. Please wait for the server to start.</p>
          ) : packages.length > 0 ? (
            <TreeView data={packages} />
          ) : (
            <p className="empty-state">No packages installed</p>
          )}
        </div>
      </div>
    </div>
  );
}

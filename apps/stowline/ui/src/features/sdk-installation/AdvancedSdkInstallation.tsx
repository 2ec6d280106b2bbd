import { dragRegion } from '../../lib/host';
import { useEffect, useRef, useState, type SetStateAction } from 'react';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { LatestVersions, OperationInProgress, ProgressPayload, SdkVersionRow } from '../../lib/types';
import { RestingButton } from '../../components/RestingButton';
import { LicenseDialog } from './LicenseDialog';
import {
  SDK_PROGRESS_OPERATIONS,
  anyRunning,
  isUnderWay,
  buildVersionCards,
  commandLabel,
  isTvLabel,
  mergeServiceStatus,
  rowsFromInstalledVersions,
  statusMapFromInstalled,
  statusMapFromRows,
  toStatusKeyForLabel,
  type InstallState,
  type InstallStatusMap,
  type SdkVersionCard,
} from './versionCards';
import './sdkInstallation.css';

export interface AdvancedSdkInstallationProps {
  dataProvider: StowlineDataProvider;
  installStatus?: InstallStatusMap;
  setInstallStatus?: (update: SetStateAction<InstallStatusMap>) => void;
  isInstalling?: boolean;
  setIsInstalling?: (value: boolean) => void;
  operationInProgress?: OperationInProgress | null;
  setOperationInProgress?: (value: OperationInProgress | null) => void;
  setProgressPercentage?: (value: number) => void;
  preFetchedSdkVersions?: SdkVersionRow[];
  preFetchedAvailableVersions?: LatestVersions | null;
  sdkStatus: unknown;
  onSdkVersionsChange?: (rows: SdkVersionRow[], latest: LatestVersions) => void;
  /** An SDK update of the window runs: every card waits for its end. */
  updateRunning?: boolean;
}

// Counts finished SDK operations for the whole page. A status refresh started
// before an operation ended must not overwrite the outcome that operation set,
// also when the tab was left and entered again meanwhile.
let finishedOperations = 0;
// One SDK operation at a time, also between two clicks of the same frame.
let operationRunning = false;

export function AdvancedSdkInstallation(props: AdvancedSdkInstallationProps) {
  const { dataProvider, sdkStatus, preFetchedSdkVersions, preFetchedAvailableVersions } = props;
  const [ownStatus, setOwnStatus] = useState<InstallStatusMap>({});
  const [, setOwnInstalling] = useState(false);
  const [ownOperation, setOwnOperation] = useState<OperationInProgress | null>(null);
  const status = props.installStatus ?? ownStatus;
  const setStatus = props.setInstallStatus ?? setOwnStatus;
  const setIsInstalling = props.setIsInstalling ?? setOwnInstalling;
  const setOperation = props.setOperationInProgress ?? setOwnOperation;
  const operation = props.operationInProgress ?? ownOperation;

  const [latest, setLatest] = useState<{ korvo?: string; tv?: string }>({});
  const [licence, setLicence] = useState<((accepted: boolean) => void) | null>(null);

  // Handlers registered once read the current values through these.
  const current = useRef({ props, status, latest });
  current.current = { props, status, latest };

  // Refresh from the service: newest versions and the states of idle cards.
  const refresh = async (afterOperation: boolean) => {
    const startedAfter = finishedOperations;
    const view = await dataProvider.getAvailablePlatformVersionsWithStatus();
    const korvo = view.korvoVersions[0];
    const tv = view.tvVersions[0];
    if (korvo || tv) setLatest((prev) => ({ korvo: korvo ?? prev.korvo, tv: tv ?? prev.tv }));
    if (view.installedVersions && startedAfter === finishedOperations) {
      const installed = view.installedVersions;
      setStatus((prev) => mergeServiceStatus(prev, installed));
    }
    if (afterOperation) {
      const known = current.current.latest;
      current.current.props.onSdkVersionsChange?.(rowsFromInstalledVersions(view.installedVersions), {
        korvo: korvo ?? known.korvo ?? '',
        tv: tv ?? known.tv ?? '',
      });
    }
  };

  // Loading: from what App fetched, else from the service. The map is filled
  // only while empty; App merges the service's states after completed operations.
  useEffect(() => {
    let live = true;
    if (preFetchedAvailableVersions) {
      setLatest({ korvo: preFetchedAvailableVersions.korvo, tv: preFetchedAvailableVersions.tv });
      if (Object.keys(current.current.status).length === 0) {
        setStatus(statusMapFromRows(preFetchedSdkVersions ?? []));
      }
      return;
    }
    void dataProvider.getAvailablePlatformVersionsWithStatus().then((view) => {
      if (!live) return;
      const korvo = view.korvoVersions[0];
      const tv = view.tvVersions[0];
      if (korvo || tv) setLatest((prev) => ({ korvo: korvo ?? prev.korvo, tv: tv ?? prev.tv }));
      if (view.installedVersions && Object.keys(current.current.status).length === 0) {
        setStatus(statusMapFromInstalled(view.installedVersions));
      }
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [preFetchedSdkVersions, preFetchedAvailableVersions]);

  useEffect(() => {
    return dataProvider.onProgressChange((payload: ProgressPayload) => {
      if (!payload.operation || !SDK_PROGRESS_OPERATIONS.has(payload.operation)) return;
      if (typeof payload.progress === 'number') current.current.props.setProgressPercentage?.(payload.progress);
      void refresh(false);
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dataProvider]);

  // A licence question still open when the tab goes away counts as declined.
  const pendingLicence = useRef<((accepted: boolean) => void) | null>(null);
  useEffect(() => () => pendingLicence.current?.(false), []);
  const askLicence = () =>
    new Promise<boolean>((resolve) => {
      pendingLicence.current = resolve;
      setLicence(() => resolve);
    });

  const run = async (card: SdkVersionCard, type: 'install' | 'uninstall') => {
    if (operationRunning || current.current.props.updateRunning) return;
    operationRunning = true;
    try {
      if (type === 'install' && isTvLabel(card.label)) {
        const accepted = await askLicence();
        if (!accepted) return;
      }
      const key = toStatusKeyForLabel(card);
      setStatus((prev) => ({ ...prev, [key]: type === 'install' ? 'installing' : 'uninstalling' }));
      setOperation({ version: card.version, label: card.label, type });
      setIsInstalling(true);
      let succeeded = false;
      try {
        if (type === 'install') await dataProvider.installSdk(card.version, commandLabel(card.label));
        else await dataProvider.uninstallSdk(card.version, commandLabel(card.label));
        succeeded = true;
      } catch (error) {
        console.error(type === 'install' ? 'SDK installation failed:' : 'SDK uninstallation failed:', error);
      }
      finishedOperations += 1;
      const outcome: InstallState = !succeeded ? 'error' : type === 'install' ? 'uninstall' : 'install';
      setStatus((prev) => ({ ...prev, [key]: outcome }));
      if (succeeded) {
        // The command's answer is the outcome; a failed reload only goes to the log.
        try {
          await dataProvider.refreshPackages();
        } catch (error) {
          console.error('Failed to reload the package list after the SDK operation:', error);
        }
        await refresh(true);
      }
      setIsInstalling(false);
      setOperation(null);
    } finally {
      operationRunning = false;
    }
  };

  const answerLicence = (accepted: boolean) => {
    licence?.(accepted);
    pendingLicence.current = null;
    setLicence(null);
  };

  if (sdkStatus === null) {
    return (
      <div className="advancedSdk">
        <p className="empty-state">Server is not ready. Please wait for the server to start.</p>
      </div>
    );
  }

  const cards = buildVersionCards(latest.korvo, latest.tv);
  const locked = anyRunning(status) || props.updateRunning === true;
  return (
    <div className="advancedSdk">
      {cards.length === 0 ? (
        <p className="empty-state">No SDK versions available</p>
      ) : (
        <>
          <div className="sdk-text" {...dragRegion}>
            Select a Korvo Version to install
          </div>
          <div className="sdk-container">
            {cards.map((card) => (
              <VersionCard
                key={card.label}
                card={card}
                state={status[toStatusKeyForLabel(card)] ?? 'install'}
                underWay={isUnderWay(operation, card, status)}
                locked={locked}
                onClick={(state) => void run(card, state === 'uninstall' ? 'uninstall' : 'install')}
              />
            ))}
          </div>
        </>
      )}
      {licence && <LicenseDialog onAccept={() => answerLicence(true)} onClose={() => answerLicence(false)} />}
    </div>
  );
}

interface VersionCardProps {
  card: SdkVersionCard;
  state: InstallState;
  underWay: boolean;
  locked: boolean;
  onClick: (state: InstallState) => void;
}

function VersionCard({ card, state, underWay, locked, onClick }: VersionCardProps) {
  const classes = ['sdk-container-card'];
  if (underWay) classes.push('in-progress');
  if (state === 'error') classes.push('error');
  if (locked && !underWay) classes.push('disabled');
  const buttonClass = state === 'install' ? 'sdk-install-button' : `sdk-install-button ${state}`;
  return (
    <div className={classes.join(' ')}>
      <span className="sdk-card-text" title={card.label}>
        {card.label}
      </span>
      {state === 'error' && <span className="sdk-error-label">Error</span>}
      {/* It rests while any operation runs, keeping the focus of a press from the keyboard. */}
      <RestingButton className={buttonClass} resting={locked} onClick={() => onClick(state)}>
        {state === 'installing' ? (
          <span className="sdk-button-text">Installing...</span>
        ) : state === 'uninstalling' ? (
          <span className="sdk-button-text">Uninstalling...</span>
        ) : state === 'uninstall' ? (
          <span className="sdk-button-text">Uninstall</span>
        ) : (
          <>
            <img className="sdk-button-icon" src="/Download.svg" alt="Install" />
            <span className="sdk-button-text">Install</span>
          </>
        )}
      </RestingButton>
    </div>
  );
}

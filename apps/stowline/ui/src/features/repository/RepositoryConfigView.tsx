import { useEffect, useRef, useState } from 'react';
import { dragRegion, emit, listen, openFileDialog } from '../../lib/host';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { ProgressPayload, RepositoryUrls } from '../../lib/types';
import { Popup } from '../../components/Popup';
import {
  LOG_HINT,
  applyErrorTexts,
  applyState,
  checkRepositoryUrl,
  repositoryDisplayName,
  repositoryTypeText,
} from './repositoryUrls';
import './repository.css';

export interface RepositoryConfigViewProps {
  dataProvider: StowlineDataProvider;
  onClose: () => void | Promise<void>;
  onRepositoryChange?: () => void;
  inModal?: boolean;
}

type PopupKind = 'progress' | 'success' | 'error';

const MIN_LOADING_MS = 300;
const FULL_BAR_MS = 300;
// An apply that neither answers nor reports progress for this long frees the
// window: the user sees that it is still pending and can close the window.
export const APPLY_SILENCE_MS = 120_000;

const APPLY_OPERATIONS = new Set(['apply_repository', 'sdk_reset']);
const EMPTY: RepositoryUrls = { korvoRepositoryUrl: '', tvRepositoryUrl: '', iotRepositoryUrl: '' };
const SILENT_APPLY_TEXT = `The repository change has not answered yet. It may still be running in the SDK service; the window can be closed.${LOG_HINT}`;

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function urlsFrom(answer: object): RepositoryUrls {
  const a = answer as Partial<Record<keyof RepositoryUrls, unknown>>;
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    korvoRepositoryUrl: text(a.korvoRepositoryUrl),
    tvRepositoryUrl: text(a.tvRepositoryUrl),
    iotRepositoryUrl: text(a.iotRepositoryUrl),
  };
}

const sameUrls = (a: RepositoryUrls, b: RepositoryUrls) =>
  a.korvoRepositoryUrl === b.korvoRepositoryUrl && a.tvRepositoryUrl === b.tvRepositoryUrl;

export function RepositoryConfigView({ dataProvider, onClose, onRepositoryChange, inModal = false }: RepositoryConfigViewProps) {
  const [loading, setLoading] = useState(true);
  const [form, setForm] = useState<RepositoryUrls>(EMPTY);
  const [saved, setSaved] = useState<RepositoryUrls>(EMPTY);
  const [applying, setApplying] = useState(false);
  const [sdkBusy, setSdkBusy] = useState(false);
  const [popupOpen, setPopupOpen] = useState(false);
  const [popupKind, setPopupKind] = useState<PopupKind>('progress');
  const [percent, setPercent] = useState(0);
  const [lastProgress, setLastProgress] = useState<ProgressPayload | null>(null);
  const [message, setMessage] = useState('');

  const mounted = useRef(true);
  const current = useRef({ form, saved, applying });
  current.current = { form, saved, applying };
  const watchdog = useRef<ReturnType<typeof setTimeout> | null>(null);

  const showError = (text: string) => {
    setMessage(text);
    setPopupKind('error');
    setPopupOpen(true);
  };

  // Load: at least MIN_LOADING_MS. A reload keeps values the user typed and
  // has not applied; only the saved values follow the service then.
  const load = async (reload: boolean) => {
    try {
      const [answer] = await Promise.all([dataProvider.getRepositoryConfig(), delay(MIN_LOADING_MS)]);
      if (!mounted.current) return;
      if (answer !== undefined && answer !== null) {
        if (typeof answer !== 'object') throw new Error('Invalid repository configuration data');
        const urls = urlsFrom(answer);
        const { form: typed, saved: before } = current.current;
        if (!reload || sameUrls(typed, before)) setForm(urls);
        setSaved(urls);
      }
    } catch (error) {
      if (mounted.current) showError(applyErrorTexts.loadFailed(error));
    } finally {
      if (mounted.current) setLoading(false);
    }
  };

  const armWatchdog = () => {
    if (watchdog.current) clearTimeout(watchdog.current);
    watchdog.current = setTimeout(() => {
      watchdog.current = null;
      if (mounted.current && current.current.applying) showError(SILENT_APPLY_TEXT);
    }, APPLY_SILENCE_MS);
  };
  const disarmWatchdog = () => {
    if (watchdog.current) clearTimeout(watchdog.current);
    watchdog.current = null;
  };

  useEffect(() => {
    mounted.current = true;
    let unlistenState: (() => void) | null = null;
    listen<{ inProgress?: boolean }>('sdk-operation-in-progress', (e) => setSdkBusy(e.payload?.inProgress === true))
      .then((unlisten) => {
        if (!mounted.current) {
          unlisten();
          return;
        }
        unlistenState = unlisten;
        return emit('request-sdk-operation-state', {});
      })
      .catch((error: unknown) => console.debug('Failed to set up SDK operation state listener:', error));

    const unlistenProgress = dataProvider.onProgressChange((payload: ProgressPayload) => {
      setLastProgress(payload);
      if (payload.operation && APPLY_OPERATIONS.has(payload.operation) && typeof payload.progress === 'number') {
        setPercent(payload.progress);
      }
      if (current.current.applying) armWatchdog();
    });

    const onVisibility = () => {
      if (document.visibilityState === 'visible' && !inModal) void load(true);
    };
    document.addEventListener('visibilitychange', onVisibility);
    void load(false);

    return () => {
      mounted.current = false;
      unlistenState?.();
      unlistenProgress();
      document.removeEventListener('visibilitychange', onVisibility);
      disarmWatchdog();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // The close itself, and what is done when it fails, is the caller's (onClose).
  const closeWindow = () => {
    const failed = (error: unknown) => console.error('Failed to close window:', error);
    try {
      void Promise.resolve(onClose()).catch(failed);
    } catch (error) {
      failed(error);
    }
  };

  const apply = async () => {
    const korvo = checkRepositoryUrl(form.korvoRepositoryUrl, false);
    if (!korvo.isValid) {
      showError(applyErrorTexts.invalidKorvo(korvo.error ?? ''));
      return;
    }
    const tv = checkRepositoryUrl(form.tvRepositoryUrl, true);
    if (!tv.isValid) {
      showError(applyErrorTexts.invalidTv(tv.error ?? ''));
      return;
    }
    const sent = form;
    setApplying(true);
    current.current.applying = true;
    setLastProgress({ operation: 'apply_repository', progress: 0, message: 'Applying repository configuration and initializing SDK...' });
    setPercent(0);
    setPopupKind('progress');
    setPopupOpen(true);
    armWatchdog();
    try {
      const result = await dataProvider.applyRepositoryUrl(sent.korvoRepositoryUrl, sent.tvRepositoryUrl);
      disarmWatchdog();
      if (!mounted.current) return;
      setPercent(100);
      setPopupKind('progress');
      await delay(FULL_BAR_MS);
      if (!mounted.current) return;
      if (result.success) {
        setSaved(sent);
        setPopupKind('success');
        setPopupOpen(true);
        onRepositoryChange?.();
        emit('repository-config-changed', { success: true }).catch((error: unknown) =>
          console.debug('Failed to emit repository-config-changed:', error),
        );
      } else {
        showError(applyErrorTexts.refused(result.message ?? ''));
      }
      setLastProgress(null);
    } catch (error) {
      disarmWatchdog();
      if (mounted.current) showError(applyErrorTexts.thrown(error));
    } finally {
      current.current.applying = false;
      if (mounted.current) setApplying(false);
    }
  };

  const browse = async () => {
    try {
      const chosen = await openFileDialog({ multiple: false, filters: [{ name: 'Zip Files', extensions: ['zip'] }] });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (path) setForm((f) => ({ ...f, tvRepositoryUrl: path }));
    } catch (error) {
      showError(applyErrorTexts.browseFailed(error));
    }
  };

  const closePopup = () => {
    setPopupOpen(false);
    setMessage('');
  };

  const header = (
    <div className="repo-body-header" {...dragRegion}>
      <span className="repo-body-header-text">Repository Configuration</span>
      <button type="button" className="repo-body-header-close" aria-label="Close" onClick={closeWindow}>
        <img src="/Close.svg" alt="Close" />
      </button>
    </div>
  );

  if (loading) {
    return (
      <div className="repo-container">
        {header}
        <div className="repo-loading-container">
          <div className="repo-loading-spinner" />
          <p className="repo-loading-text">Loading configuration...</p>
        </div>
        {popup()}
      </div>
    );
  }

  const button = applyState(
    { korvo: form.korvoRepositoryUrl, tv: form.tvRepositoryUrl },
    { korvo: saved.korvoRepositoryUrl, tv: saved.tvRepositoryUrl },
    applying,
    sdkBusy,
  );
  const rows = [
    { key: 'korvo', url: form.korvoRepositoryUrl, isKorvo: true },
    { key: 'tv', url: form.tvRepositoryUrl, isKorvo: false },
  ];
  return (
    <div className="repo-container">
      <div className="repo-body">
        {header}
        <div className="repo-body-form">
          <div className="repo-body-form-content">
            <div className="repo-body-form-content-korvo">
              <label htmlFor="repo-korvo-url">Korvo repository</label>
              <div className="repo-body-form-content-korvo-input">
                <input
                  id="repo-korvo-url"
                  type="text"
                  placeholder="Enter Korvo repository URL"
                  value={form.korvoRepositoryUrl}
                  onChange={(e) => setForm((f) => ({ ...f, korvoRepositoryUrl: e.target.value }))}
                />
              </div>
            </div>
            <div className="repo-body-form-content-tv">
              <label htmlFor="repo-tv-url">TV repository</label>
              <div className="repo-body-form-content-tv-input">
                <input
                  id="repo-tv-url"
                  type="text"
                  placeholder="Enter TV repository URL"
                  value={form.tvRepositoryUrl}
                  onChange={(e) => setForm((f) => ({ ...f, tvRepositoryUrl: e.target.value }))}
                />
                <button type="button" onClick={() => void browse()}>
                  Browse
                </button>
              </div>
            </div>
          </div>
          <div className="repository-status-section">
            <table className="status-table">
              <thead>
                <tr className="status-header">
                  <th className="status-header-column">Status</th>
                  <th className="status-header-column-name">Name</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((row) => (
                  <tr key={row.key} className="status-row">
                    <td className="status-column">LATEST</td>
                    <td className="status-column-name">
                      {`${repositoryDisplayName(row.url, row.isKorvo)}, ${repositoryTypeText(row.url)}`}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </div>
      </div>
      <div className="repo-action-panel">
        <button
          type="button"
          className="cancel-button"
          onClick={() => {
            setForm(saved);
            closeWindow();
          }}
        >
          Cancel
        </button>
        <button
          type="button"
          className={`apply-button ${button.className}`}
          disabled={!button.enabled}
          onClick={() => void apply()}
        >
          {applying ? 'Applying' : 'Apply'}
        </button>
      </div>
      {popup()}
    </div>
  );

  // One popup a kind (keyed), so the focus moves into each as it replaces the one before.
  function popup() {
    if (popupKind === 'progress') {
      return (
        <Popup
          key="progress"
          isOpen={popupOpen}
          title="Repository Configuration"
          width={300}
          height={96}
          showProgressBar
          progressBarValue={percent}
          hideFooter
          customClass="repo-config"
        >
          <p>{lastProgress?.message || 'Setup and installing Korvo Packages...'}</p>
        </Popup>
      );
    }
    if (popupKind === 'success') {
      return (
        <Popup
          key="success"
          isOpen={popupOpen}
          title="Setup Success"
          width={300}
          height={153}
          customClass="repo-config"
          onOk={() => {
            closePopup();
            closeWindow();
            onRepositoryChange?.();
          }}
        >
          Repository configuration and SDK initialization completed successfully
        </Popup>
      );
    }
    return (
      <Popup key="error" isOpen={popupOpen} title="Repository Configuration" width={400} height={200} customClass="repo-config-error" onOk={closePopup}>
        <p className="popup-text">{message}</p>
      </Popup>
    );
  }
}

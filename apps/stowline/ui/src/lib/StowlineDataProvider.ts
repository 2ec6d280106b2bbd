// The screens' one path to the native side: each request becomes named IPC
// commands, answers are reshaped into the records the screens read, the
// fallbacks keep failures away from screens that must never see one, and the
// host events "progress" and "update-available" are relayed to listeners.
import { invoke, listen, openFileDialog } from './host';
import { failureText } from './errors';
import {
  DEFAULT_IOT_REPOSITORY_URL,
  DEFAULT_KORVO_REPOSITORY_URL,
  DEFAULT_TV_REPOSITORY_URL,
} from './settings';
import type {
  BrowseResult,
  ExtensionInformation,
  ExtensionPackageInfo,
  ExtensionRefreshResult,
  OperationResult,
  PackageRow,
  PlatformVersionsView,
  ProgressPayload,
  RepositoryUrls,
  StowlineData,
  UpdateAvailableInfo,
} from './types';

type Listener<T> = (value: T) => void;

const EXT = '[ExtensionSDK DataProvider]';

/** The user-facing text for a failed repository apply. */
export function applyRepositoryFailureMessage(failure: unknown): string {
  const text = failureText(failure);
  if (text === null) return 'An unknown error occurred while applying repository URLs.';
  if (text.includes('Invalid')) return text;
  if (text.includes('NetworkError') || text.includes('network'))
    return 'Network error: Please check your connection and try again.';
  if (text.includes('Failed to start SDK reset') || text.includes('Failed to initialize SDK'))
    return `SDK reset failed: ${text}`;
  return `Operation failed: ${text}`;
}

/** The first value that is a non-empty text, else the fallback. */
function firstText(fallback: string, ...values: unknown[]): string {
  for (const v of values) if (typeof v === 'string' && v !== '') return v;
  return fallback;
}

/** A repository configuration answer reshaped (snake-case keys first, camel-case second). */
export function toRepositoryUrls(answer: unknown): RepositoryUrls {
  const a = (answer ?? {}) as Record<string, unknown>;
  return {
    korvoRepositoryUrl: firstText('', a.korvo_repository_url, a.korvoRepositoryUrl),
    tvRepositoryUrl: firstText('', a.tv_repository_url, a.tvRepositoryUrl),
    iotRepositoryUrl: firstText(DEFAULT_IOT_REPOSITORY_URL, a.iot_repository_url, a.iotRepositoryUrl),
  };
}

/**
 * A versions answer reshaped. A list that is missing (or not a list) is an
 * empty one; the status map is handed on only when it is an object.
 */
export function toPlatformVersionsView(answer: unknown): PlatformVersionsView {
  const a = (answer !== null && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const list = (v: unknown) => (Array.isArray(v) ? (v as string[]) : []);
  const map = a.installed_versions;
  return {
    korvoVersions: list(a.korvo_versions),
    tvVersions: list(a.tv_versions),
    installedVersions:
      map !== null && typeof map === 'object' && !Array.isArray(map) ? (map as Record<string, boolean>) : undefined,
  };
}

/** The list in a list answer: the answer itself, its `result` or its `data`; else an empty list. */
export function unwrapList<T>(answer: unknown, tag: string): T[] {
  console.log(`${tag} Raw response:`, answer);
  if (Array.isArray(answer)) {
    console.log(`${tag} Response is direct array with`, answer.length, 'items');
    return answer as T[];
  }
  if (answer !== null && typeof answer === 'object') {
    const o = answer as Record<string, unknown>;
    if (Array.isArray(o.result)) {
      console.log(`${tag} Response has result array with`, o.result.length, 'items');
      return o.result as T[];
    }
    if (Array.isArray(o.data)) {
      console.log(`${tag} Response has data array with`, o.data.length, 'items');
      return o.data as T[];
    }
  }
  console.warn(`${tag} Unexpected response format:`, answer);
  return [];
}

/** The `result` member of a write answer when it is present and true-like, else the whole answer. */
export function unwrapResult(answer: unknown, tag: string): OperationResult {
  console.log(`${tag} Raw response:`, answer);
  const inner =
    answer !== null && answer !== undefined ? (answer as Record<string, unknown>).result : undefined;
  const result = (inner ? inner : answer) as OperationResult;
  console.log(`${tag} Extracted result:`, result);
  return result;
}

/** The fallback answer of a failed extension write: the error's message, else the fixed text. */
function writeFailure(failure: unknown, fallback: string): OperationResult {
  return { success: false, message: failure instanceof Error ? failure.message : fallback };
}

const orNull = (v: string | null | undefined): string | null => (v ? v : null);

function removeFirst<T>(list: T[], item: T): void {
  const i = list.indexOf(item);
  if (i >= 0) list.splice(i, 1);
}

export class StowlineDataProvider {
  private stowlineData: StowlineData = { packages: [], sdkStatus: null };
  private readonly changeListeners: Listener<StowlineData>[] = [];
  private readonly progressListeners: Listener<ProgressPayload>[] = [];
  private readonly updateAvailableListeners: Listener<UpdateAvailableInfo>[] = [];

  constructor() {
    listen<ProgressPayload>('progress', (e) => {
      for (const l of [...this.progressListeners]) l(e.payload);
    }).catch((error) => console.error('Failed to setup progress listener:', error));
    listen<{ available?: unknown; message?: unknown }>('update-available', (e) => {
      const info = { available: e.payload?.available, message: e.payload?.message } as UpdateAvailableInfo;
      for (const l of [...this.updateAvailableListeners]) l({ ...info });
    }).catch((error) => console.error('Failed to setup update-available listener:', error));
  }

  // ---- data ----

  async getStowlineData(): Promise<StowlineData> {
    try {
      const [packages, sdkStatus] = await Promise.all([
        invoke<PackageRow[]>('get_installed_packages'),
        invoke<unknown>('get_sdk_status'),
      ]);
      this.stowlineData = { packages, sdkStatus };
      return this.stowlineData;
    } catch (error) {
      console.error('Failed to fetch stowline data:', error);
      return this.stowlineData;
    }
  }

  async getInstalledPackages(): Promise<PackageRow[]> {
    try {
      return await invoke<PackageRow[]>('get_installed_packages');
    } catch (error) {
      console.error('Failed to fetch installed packages:', error);
      throw error;
    }
  }

  async getSdkStatus(): Promise<unknown> {
    try {
      return await invoke<unknown>('get_sdk_status');
    } catch (error) {
      console.error('Failed to fetch SDK status:', error);
      throw error;
    }
  }

  async refreshPackages(): Promise<void> {
    try {
      this.stowlineData.packages = await this.getInstalledPackages();
      this.notifyChange();
    } catch (error) {
      console.error('Failed to refresh packages:', error);
      throw error;
    }
  }

  async refreshSdkStatus(): Promise<void> {
    try {
      this.stowlineData.sdkStatus = await this.getSdkStatus();
      this.notifyChange();
    } catch (error) {
      console.error('Failed to refresh SDK status:', error);
      throw error;
    }
  }

  // ---- SDK operations ----

  async installSdk(version?: string | null, label?: string | null): Promise<void> {
    try {
      await invoke('install_sdk', { version: orNull(version), label: orNull(label) });
    } catch (error) {
      console.error('Failed to install SDK:', error);
      throw error;
    }
    await this.reloadStatusAfterOperation();
  }

  async uninstallSdk(version?: string | null, label?: string | null): Promise<void> {
    try {
      await invoke('uninstall_sdk', { version: orNull(version), label: orNull(label) });
    } catch (error) {
      console.error('Failed to uninstall SDK:', error);
      throw error;
    }
    await this.reloadStatusAfterOperation();
  }

  // The command's answer is the operation's outcome: a status reload that fails
  // after it is only logged (by refreshSdkStatus), never reported as a failed operation.
  private async reloadStatusAfterOperation(): Promise<void> {
    await this.refreshSdkStatus().catch(() => undefined);
  }

  async getAvailablePlatformVersionsWithStatus(): Promise<PlatformVersionsView> {
    try {
      return toPlatformVersionsView(await invoke('get_available_platform_versions_with_status'));
    } catch (error) {
      console.error('Failed to fetch available platform versions with status:', error);
      return { korvoVersions: [], tvVersions: [], installedVersions: {} };
    }
  }

  async checkForUpdate(): Promise<boolean> {
    try {
      return await invoke<boolean>('check_for_update');
    } catch (error) {
      console.error('Failed to check for updates:', error);
      throw error;
    }
  }

  async installUpdate(): Promise<void> {
    try {
      await invoke('install_update');
    } catch (error) {
      console.error('Failed to install update:', error);
      throw error;
    }
  }

  // ---- repositories ----

  async getRepositoryConfig(): Promise<RepositoryUrls> {
    try {
      return toRepositoryUrls(await invoke('get_repository_config'));
    } catch (error) {
      console.error('Failed to fetch repository config:', error);
      return {
        korvoRepositoryUrl: DEFAULT_KORVO_REPOSITORY_URL,
        tvRepositoryUrl: DEFAULT_TV_REPOSITORY_URL,
        iotRepositoryUrl: DEFAULT_IOT_REPOSITORY_URL,
      };
    }
  }

  async applyRepositoryUrl(korvoUrl: string, tvUrl: string): Promise<OperationResult> {
    try {
      const message = await invoke<string>('apply_repository_url', { korvoUrl, tvUrl });
      return { success: true, message };
    } catch (error) {
      console.error('Error applying repository URLs:', error);
      return { success: false, message: applyRepositoryFailureMessage(error) };
    }
  }

  // ---- extension SDKs ----

  async getExtensionSdkData(): Promise<ExtensionInformation[]> {
    const tag = `${EXT} getExtensionSdkData:`;
    try {
      console.log(`${tag} Calling get_extension_sdk_data`);
      return unwrapList<ExtensionInformation>(await invoke('get_extension_sdk_data'), tag);
    } catch (error) {
      console.error(`${tag} Failed to fetch extension SDK data:`, error);
      return [];
    }
  }

  async getExtensionSdkPackages(): Promise<ExtensionPackageInfo[]> {
    const tag = `${EXT} getExtensionSdkPackages:`;
    try {
      console.log(`${tag} Calling get_extension_sdk_packages`);
      return unwrapList<ExtensionPackageInfo>(await invoke('get_extension_sdk_packages'), tag);
    } catch (error) {
      console.error(`${tag} Failed to fetch extension SDK packages:`, error);
      return [];
    }
  }

  private async extensionWrite(
    operation: string,
    command: string,
    args: Record<string, unknown>,
    failure: string,
  ): Promise<OperationResult> {
    const tag = `${EXT} ${operation}:`;
    try {
      console.log(`${tag} Calling ${command}`);
      return unwrapResult(await invoke(command, args), tag);
    } catch (error) {
      console.error(`${tag} ${failure}:`, error);
      return writeFailure(error, failure);
    }
  }

  addExtensionSdk(name: string, repository: string): Promise<OperationResult> {
    return this.extensionWrite('addExtensionSdk', 'add_extension_sdk', { name, repository },
      'Failed to add extension SDK');
  }

  modifyExtensionSdk(id: string, name: string, repository: string): Promise<OperationResult> {
    return this.extensionWrite('modifyExtensionSdk', 'modify_extension_sdk', { id, name, repository },
      'Failed to modify extension SDK');
  }

  removeExtensionSdk(id: string): Promise<OperationResult> {
    return this.extensionWrite('removeExtensionSdk', 'remove_extension_sdk', { id }, 'Failed to remove extension SDK');
  }

  toggleExtensionSdkActivation(id: string, activate: boolean): Promise<OperationResult> {
    return this.extensionWrite('toggleExtensionSdkActivation', 'toggle_extension_sdk_activation', { id, activate },
      'Failed to toggle extension SDK activation');
  }

  async refreshExtensionSdk(): Promise<ExtensionRefreshResult> {
    try {
      return await invoke<ExtensionRefreshResult>('refresh_extension_sdk');
    } catch (error) {
      console.error('Failed to refresh extension SDK:', error);
      return { loaded: [], errors: [] };
    }
  }

  async installExtensionPackage(packageId: string): Promise<OperationResult> {
    try {
      return await invoke<OperationResult>('install_extension_package', { packageId });
    } catch (error) {
      console.error('Failed to install extension package:', error);
      return writeFailure(error, 'Failed to install extension package');
    }
  }

  async uninstallExtensionPackage(packageId: string): Promise<OperationResult> {
    try {
      return await invoke<OperationResult>('uninstall_extension_package', { packageId });
    } catch (error) {
      console.error('Failed to uninstall extension package:', error);
      return writeFailure(error, 'Failed to uninstall extension package');
    }
  }

  async browseExtensionZipFile(): Promise<BrowseResult> {
    try {
      const chosen = await openFileDialog({
        multiple: false,
        filters: [{ name: 'Extension Archive', extensions: ['zip'] }],
      });
      if (!chosen) return { filePath: '', cancelled: true };
      return { filePath: String(chosen), cancelled: false };
    } catch (error) {
      console.error('Failed to browse for extension zip file:', error);
      return { filePath: '', cancelled: true };
    }
  }

  // ---- listeners ----

  onStowlineDataChange(listener: Listener<StowlineData>): () => void {
    this.changeListeners.push(listener);
    return () => removeFirst(this.changeListeners, listener);
  }

  onProgressChange(listener: Listener<ProgressPayload>): () => void {
    this.progressListeners.push(listener);
    return () => removeFirst(this.progressListeners, listener);
  }

  onUpdateAvailable(listener: Listener<UpdateAvailableInfo>): () => void {
    this.updateAvailableListeners.push(listener);
    return () => removeFirst(this.updateAvailableListeners, listener);
  }

  notifyChange(): void {
    for (const l of [...this.changeListeners]) {
      l({ packages: this.stowlineData.packages, sdkStatus: this.stowlineData.sdkStatus });
    }
  }
}

// Records the screens share: what the native side sends and what the data
// provider hands on.

/** Payload of the "progress" event: the command form or the relayed service form. */
export interface ProgressPayload {
  operation?: string;
  process_id?: string | null;
  progress?: number;
  max_progress?: number | null;
  value_format?: string;
  message?: string;
  package_id?: string | null;
  starter?: string;
}

export type OperationType = 'install' | 'uninstall';

/** The SDK operation under way in window "main". */
export interface OperationInProgress {
  version: string;
  label: string;
  type: OperationType;
}

export type InstallState = 'install' | 'uninstall' | 'installing' | 'uninstalling' | 'error';
/** Status per version card, keyed "<version>-TV" or "<version>-Korvo". */
export type InstallStatusMap = Record<string, InstallState>;

export interface LatestVersions {
  korvo: string;
  tv: string;
}

/** One installed package as `get_installed_packages` answers it. */
export interface PackageRow {
  id: string;
  name: string;
  version: string;
  category: string;
  [key: string]: unknown;
}

export interface SdkStatusItem {
  DevGroup: string;
  PlatformVersion: string;
  Installed: boolean;
}

export interface StowlineData {
  packages: PackageRow[];
  /** The answer of `get_sdk_status` as received; null until the first load. */
  sdkStatus: unknown;
}

export interface OperationResult {
  success: boolean;
  message: string;
  [key: string]: unknown;
}

export interface RepositoryUrls {
  korvoRepositoryUrl: string;
  tvRepositoryUrl: string;
  iotRepositoryUrl: string;
}

export interface UpdateAvailableInfo {
  available: boolean;
  message: string;
}

export interface PlatformVersionsView {
  korvoVersions: string[];
  tvVersions: string[];
  /** Absent when the answer carries no status map. */
  installedVersions?: Record<string, boolean>;
}

export interface BrowseResult {
  filePath: string;
  cancelled: boolean;
}

export interface SdkVersionRow {
  DevGroup: string;
  PlatformVersion: string;
  Installed: boolean;
}

export interface ExtensionInformation {
  id: string;
  name: string;
  repository: string;
  repotype: string;
  vendor: string | null;
  description: string | null;
  activate: string;
  lastmodified: string | null;
  is_default_extension: boolean | null;
  error: string | null;
}

export interface ExtensionPackageInfo {
  packageName: string;
  version: string;
  description: string | null;
  extensionServer: string;
  extensionName: string;
  installed: boolean;
  baseURL: string;
  fileName: string;
  size: string | null;
  license: string | null;
  label: string | null;
  depends: string | null;
  attribute: string | null;
  path: string | null;
}

export interface ExtensionError {
  id: string;
  name: string;
  error: string;
}

export interface ExtensionRefreshResult {
  loaded: ExtensionPackageInfo[];
  errors: ExtensionError[];
}

// The tabs of window "main": ids, texts, and the component each one shows.
// App hands every tab the state that must outlive a switch; a tab is made
// anew at every switch.
import type { ComponentType } from 'react';
import type { StowlineDataProvider } from '../lib/StowlineDataProvider';
import type { UpdateRun } from './installed-packages/updateRun';
import { ExtensionSdkPage as ExtensionSdkTab } from './extension-sdk/ExtensionSdkPage';
import { InstalledPackagesView as InstalledPackagesTab } from './installed-packages/InstalledPackagesView';
import { AdvancedSdkInstallation as AdvancedSdkInstallationTab } from './sdk-installation/AdvancedSdkInstallation';
import type {
  InstallStatusMap,
  LatestVersions,
  OperationInProgress,
  SdkVersionRow,
  StowlineData,
} from '../lib/types';

export type TabId = 'packages' | 'advanced' | 'extension';

export const TABS: readonly { id: TabId; text: string }[] = [
  { id: 'packages', text: 'Installed Packages' },
  { id: 'advanced', text: 'Advanced SDK Installation' },
  { id: 'extension', text: 'Extension SDK' },
];

export interface InstalledPackagesViewProps {
  dataProvider: StowlineDataProvider;
  stowlineData: StowlineData;
  setStowlineData: (data: StowlineData) => void;
  hasUpdatesAvailable: boolean;
  /** The window's SDK update, which outlives the tab. */
  update: UpdateRun;
  /** An SDK install or uninstall of the window runs. */
  sdkOperationRunning: boolean;
}

export interface AdvancedSdkInstallationProps {
  dataProvider: StowlineDataProvider;
  installStatus: InstallStatusMap;
  setInstallStatus: (update: InstallStatusMap | ((previous: InstallStatusMap) => InstallStatusMap)) => void;
  isInstalling: boolean;
  setIsInstalling: (installing: boolean) => void;
  operationInProgress: OperationInProgress | null;
  setOperationInProgress: (operation: OperationInProgress | null) => void;
  setProgressPercentage: (value: number) => void;
  preFetchedSdkVersions: SdkVersionRow[];
  preFetchedAvailableVersions: LatestVersions | null;
  sdkStatus: unknown;
  onSdkVersionsChange: (rows: SdkVersionRow[], latest: LatestVersions | null) => void;
  /** An SDK update of the window runs: no card starts an operation meanwhile. */
  updateRunning: boolean;
}

export interface ExtensionSdkPageProps {
  dataProvider: StowlineDataProvider;
  sdkStatus: unknown;
}

// The tab bodies; each is filled in by its feature folder.
const InstalledPackagesView: ComponentType<InstalledPackagesViewProps> = InstalledPackagesTab;
const AdvancedSdkInstallation: ComponentType<AdvancedSdkInstallationProps> = AdvancedSdkInstallationTab;
const ExtensionSdkPage: ComponentType<ExtensionSdkPageProps> = ExtensionSdkTab;

export const TAB_COMPONENTS = { InstalledPackagesView, AdvancedSdkInstallation, ExtensionSdkPage };

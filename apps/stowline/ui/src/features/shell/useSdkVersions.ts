// The SDK versions and card statuses that outlive a visit of the Advanced tab:
// fetched once the window opens, and again by `refresh`.
import { useCallback, useEffect, useState } from 'react';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { InstallStatusMap, LatestVersions, SdkVersionRow } from '../../lib/types';
import { mergeServiceStatus } from '../sdk-installation/versionCards';
import { latestVersions, sdkVersionRows } from './versions';

export function useSdkVersions(provider: StowlineDataProvider) {
  const [sdkVersions, setSdkVersions] = useState<SdkVersionRow[]>([]);
  const [availableVersions, setAvailableVersions] = useState<LatestVersions | null>(null);
  const [installStatus, setInstallStatus] = useState<InstallStatusMap>({});

  const refresh = useCallback(async () => {
    const view = await provider.getAvailablePlatformVersionsWithStatus();
    setAvailableVersions((previous) => latestVersions(view, previous));
    if (view.installedVersions) {
      const installed = view.installedVersions;
      setSdkVersions(sdkVersionRows(installed));
      setInstallStatus((map) => (Object.keys(map).length === 0 ? map : mergeServiceStatus(map, installed)));
    }
  }, [provider]);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const onSdkVersionsChange = useCallback((rows: SdkVersionRow[], latest: LatestVersions | null) => {
    setSdkVersions(rows);
    setAvailableVersions(latest);
  }, []);

  return { sdkVersions, availableVersions, installStatus, setInstallStatus, refresh, onSdkVersionsChange };
}

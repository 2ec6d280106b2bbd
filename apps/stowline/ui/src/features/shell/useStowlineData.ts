// The installation as the Installed Packages tab shows it, and whether an SDK
// update is available (checked at start and after every repository change).
import { useCallback, useEffect, useState } from 'react';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { StowlineData } from '../../lib/types';
import { useHostEvent } from '../../lib/useHostEvent';

export function useStowlineData(provider: StowlineDataProvider) {
  const [stowlineData, setStowlineData] = useState<StowlineData>({ packages: [], sdkStatus: null });
  const [hasUpdatesAvailable, setHasUpdatesAvailable] = useState(false);

  const checkForUpdate = useCallback(
    (failure: string) =>
      provider.checkForUpdate().then(setHasUpdatesAvailable, (error) => console.error(failure, error)),
    [provider],
  );
  const reload = useCallback(() => provider.getStowlineData().then(setStowlineData), [provider]);

  useEffect(() => provider.onStowlineDataChange(setStowlineData), [provider]);
  useHostEvent('repository-config-changed', () => {
    void checkForUpdate('Failed to check for updates after repository change:');
  });
  useEffect(() => {
    void reload();
    void checkForUpdate('Failed to check for updates:');
  }, [reload, checkForUpdate]);

  return { stowlineData, setStowlineData, hasUpdatesAvailable, reload };
}

// The installation as the Installed Packages tab shows it, and whether an SDK
// update is available (checked at start and after every repository change).
// Until the SDK service has answered (`sdkStatus` null) the data is loaded
// again every SERVICE_RETRY_MS, so a service started after the window is found;
// `onServiceFound` runs when such a late load succeeds.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { StowlineData } from '../../lib/types';
import { useHostEvent } from '../../lib/useHostEvent';

export const SERVICE_RETRY_MS = 3000;

export function useStowlineData(provider: StowlineDataProvider, onServiceFound?: () => void) {
  const [stowlineData, setData] = useState<StowlineData>({ packages: [], sdkStatus: null });
  const [hasUpdatesAvailable, setHasUpdatesAvailable] = useState(false);

  // Every load and every write takes the next number; a load's answer is applied
  // only when nothing that started after it has been applied already.
  const started = useRef(0);
  const applied = useRef(0);
  const setStowlineData = useCallback((data: StowlineData) => {
    applied.current = ++started.current;
    setData(data);
  }, []);
  const reload = useCallback(async () => {
    const mine = ++started.current;
    const data = await provider.getStowlineData();
    if (mine > applied.current) {
      applied.current = mine;
      setData(data);
    }
    return data;
  }, [provider]);

  const checkForUpdate = useCallback(
    (failure: string) =>
      provider.checkForUpdate().then(setHasUpdatesAvailable, (error) => console.error(failure, error)),
    [provider],
  );

  useEffect(() => provider.onStowlineDataChange(setStowlineData), [provider, setStowlineData]);
  useHostEvent('repository-config-changed', () => {
    void checkForUpdate('Failed to check for updates after repository change:');
  });
  useEffect(() => {
    void reload();
    void checkForUpdate('Failed to check for updates:');
  }, [reload, checkForUpdate]);

  const found = useRef(onServiceFound);
  found.current = onServiceFound;
  const notReady = stowlineData.sdkStatus === null;
  useEffect(() => {
    if (!notReady) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout>;
    const retry = () => {
      timer = setTimeout(async () => {
        const data = await reload();
        if (data.sdkStatus !== null) found.current?.();
        else if (!stopped) retry();
      }, SERVICE_RETRY_MS);
    };
    retry();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [notReady, reload]);

  return { stowlineData, setStowlineData, hasUpdatesAvailable, reload };
}

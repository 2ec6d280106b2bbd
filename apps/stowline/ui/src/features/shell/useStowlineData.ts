// The installation as the Installed Packages tab shows it, and whether an SDK
// update is available (checked at start and after every repository change).
// Until the SDK service has answered (`sdkStatus` null) the data is loaded
// again every SERVICE_RETRY_MS, so a service started after the window is found;
// `onServiceFound` runs once when the first answer of the service is applied
// after an answer without it (whichever load brought it).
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
  // An applied answer said the service was away: its first answer after that is a find.
  const away = useRef(false);
  const apply = useCallback((data: StowlineData) => {
    if (data.sdkStatus === null) away.current = true;
    setData(data);
  }, []);
  const setStowlineData = useCallback(
    (data: StowlineData) => {
      applied.current = ++started.current;
      apply(data);
    },
    [apply],
  );
  const reload = useCallback(async () => {
    const mine = ++started.current;
    const data = await provider.getStowlineData();
    if (mine > applied.current) {
      applied.current = mine;
      apply(data);
    }
    return data;
  }, [provider, apply]);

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
    if (notReady || !away.current) return;
    away.current = false;
    found.current?.();
  }, [notReady]);

  // The retries go on until an answer with the service is applied (this one's
  // or another load's); an answer dropped as stale does not end them.
  useEffect(() => {
    if (!notReady) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout>;
    const retry = () => {
      timer = setTimeout(async () => {
        await reload();
        if (!stopped) retry();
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

// Whether an SDK card has failed, which operation the newest failure ends, and
// whether the footer's log panel is open. The error flag follows the card
// statuses; the panel closes once no card has failed.
import { useEffect, useRef, useState, type RefObject } from 'react';
import type { InstallStatusMap, OperationInProgress } from '../../lib/types';
import { newlyFailed } from '../sdk-installation/versionCards';

export function useOperationFailure(
  installStatus: InstallStatusMap,
  lastSdkOperation: RefObject<OperationInProgress | null>,
) {
  const [hasError, setHasError] = useState(false);
  const [failedOperation, setFailedOperation] = useState<OperationInProgress | null>(null);
  const [isExpanded, setIsExpanded] = useState(false);
  const previousStatus = useRef<InstallStatusMap>({});

  // Every new failure names the operation it ends, not only the first one.
  useEffect(() => {
    const error = Object.values(installStatus).includes('error');
    if (newlyFailed(previousStatus.current, installStatus)) setFailedOperation(lastSdkOperation.current);
    if (!error) setFailedOperation(null);
    previousStatus.current = installStatus;
    setHasError(error);
    if (!error) setIsExpanded(false);
  }, [installStatus, lastSdkOperation]);

  return { hasError, failedOperation, isExpanded, toggleExpanded: () => setIsExpanded((v) => !v) };
}

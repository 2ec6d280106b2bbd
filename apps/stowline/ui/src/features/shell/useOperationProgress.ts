// The window's SDK operation: whether one runs, which, and the values its
// "progress" events bring. Other windows learn whether one runs (an SDK update
// counts too) through "sdk-operation-in-progress", also when they ask with
// "request-sdk-operation-state".
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { emit } from '../../lib/host';
import type { OperationInProgress, ProgressPayload } from '../../lib/types';
import { useHostEvent } from '../../lib/useHostEvent';
import { applyProgress, INITIAL_PROGRESS, operationFromProgress, type ProgressValues } from './progress';

export interface OperationProgress {
  isInstalling: boolean;
  setIsInstalling: (installing: boolean) => void;
  operationInProgress: OperationInProgress | null;
  /** Set by the Advanced tab: an operation it starts is the one a new failure belongs to. */
  setOperationInProgress: (operation: OperationInProgress | null) => void;
  /** The SDK install or uninstall under way, if any. */
  sdkOperation: OperationInProgress | null;
  /** The last SDK install or uninstall the Advanced tab started. */
  lastSdkOperation: RefObject<OperationInProgress | null>;
  progress: ProgressValues;
  setProgressPercentage: (value: number) => void;
}

export function useOperationProgress(isUpdating: boolean): OperationProgress {
  const [isInstalling, setIsInstalling] = useState(false);
  const [operationInProgress, setOperationState] = useState<OperationInProgress | null>(null);
  const [progress, setProgress] = useState<ProgressValues>(INITIAL_PROGRESS);

  // What the event handlers read as it is now; the operation is also set here at
  // once, so an event that arrives before the next render sees it.
  const current = useRef({ isInstalling, operationInProgress, isUpdating });
  current.current = { isInstalling, operationInProgress, isUpdating };
  const lastSdkOperation = useRef<OperationInProgress | null>(null);

  const setOperation = useCallback((operation: OperationInProgress | null) => {
    current.current.operationInProgress = operation;
    setOperationState(operation);
  }, []);
  const setOperationInProgress = useCallback(
    (operation: OperationInProgress | null) => {
      if (operation) lastSdkOperation.current = operation;
      setOperation(operation);
    },
    [setOperation],
  );
  const setProgressPercentage = useCallback((value: number) => setProgress((p) => ({ ...p, progress: value })), []);
  const operationFlag = () => {
    const c = current.current;
    return (c.isInstalling && c.operationInProgress !== null) || c.isUpdating;
  };

  useEffect(() => {
    emit('sdk-operation-in-progress', { inProgress: operationFlag() }).catch((error) =>
      console.debug('Failed to emit sdk-operation-in-progress event:', error),
    );
  }, [isInstalling, operationInProgress, isUpdating]);

  useHostEvent('request-sdk-operation-state', () => {
    emit('sdk-operation-in-progress', { inProgress: operationFlag() }).catch((error) =>
      console.debug('Failed to emit sdk-operation-in-progress state response:', error),
    );
  });

  useHostEvent<ProgressPayload>('progress', (e) => {
    const payload = e.payload ?? {};
    console.log('Progress event received:', payload);
    setProgress((p) => applyProgress(p, payload));
    // A package's record names its progress only; it never becomes the
    // operation an SDK failure is reported under (that is lastSdkOperation).
    const started = operationFromProgress(current.current.operationInProgress, payload);
    if (started) setOperation(started);
  });

  return {
    isInstalling,
    setIsInstalling,
    operationInProgress,
    setOperationInProgress,
    sdkOperation: isInstalling ? operationInProgress : null,
    lastSdkOperation,
    progress,
    setProgressPercentage,
  };
}

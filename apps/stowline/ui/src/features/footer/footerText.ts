// What the footer shows, computed from its properties.
import type { OperationInProgress, OperationType } from '../../lib/types';

export type FooterState = 'hidden' | 'progress' | 'failure';

export function footerState(isVisible: boolean, hasError: boolean): FooterState {
  if (hasError) return 'failure';
  return isVisible ? 'progress' : 'hidden';
}

/** The percent text: a fraction as a rounded percentage, a percentage as it is, 0 as "In Progress". */
export function percentText(progress: number, maxProgress: number, valueFormat: string): string {
  if (progress === 0) return 'In Progress';
  if (valueFormat === 'fraction' && maxProgress > 0) return `${Math.floor((progress / maxProgress) * 100 + 0.5)}%`;
  return `${progress}%`;
}

/**
 * The operation the footer names: the SDK install or uninstall that runs, else
 * the one whose failure is shown, else the bare "Installing".
 */
export function operationMessage(running: OperationInProgress | null, failed: OperationInProgress | null): string {
  const operation = running ?? failed;
  if (!operation) return 'Installing';
  return `${operation.type === 'install' ? 'Installing' : 'Uninstalling'} ${operation.label}`;
}

export function operationText(isUpdateOperation: boolean, operationMessage: string): string {
  return isUpdateOperation ? 'Updating Korvo Package' : operationMessage;
}

/**
 * The failure line. It names the operation that failed (an install or an
 * uninstall; only card operations enter the failure state), also while an
 * update runs; with no failed operation known, the update, else the kind
 * the operation text names.
 */
export function failureText(
  isUpdateOperation: boolean,
  operationMessage: string,
  failedOperation: OperationType | null,
): string {
  if (failedOperation === 'uninstall') return 'SDK Uninstallation Failed. See Korvo logs for details.';
  if (failedOperation === 'install') return 'SDK Installation Failed. See Korvo logs for details.';
  if (isUpdateOperation) return 'SDK Updating Failed. See Korvo logs for details.';
  if (operationMessage.includes('Uninstalling')) return 'SDK Uninstallation Failed. See Korvo logs for details.';
  return 'SDK Installation Failed. See Korvo logs for details.';
}

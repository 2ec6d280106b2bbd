// What the footer shows, computed from its properties.
import type { OperationType } from '../../lib/types';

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

export function operationText(isUpdateOperation: boolean, operationMessage: string): string {
  return isUpdateOperation ? 'Updating Korvo Package' : operationMessage;
}

/**
 * The failure line. It names the operation that failed: an update, else an
 * uninstall when the failed operation (or the one shown) is one, else an install.
 */
export function failureText(
  isUpdateOperation: boolean,
  operationMessage: string,
  failedOperation: OperationType | null,
): string {
  if (isUpdateOperation) return 'SDK Updating Failed. See Korvo logs for details.';
  if (failedOperation === 'uninstall' || (failedOperation === null && operationMessage.includes('Uninstalling')))
    return 'SDK Uninstallation Failed. See Korvo logs for details.';
  return 'SDK Installation Failed. See Korvo logs for details.';
}

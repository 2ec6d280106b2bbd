// How a "progress" event changes the footer values that App keeps.
import type { OperationInProgress, ProgressPayload } from '../../lib/types';

export interface ProgressValues {
  processId: string;
  maxProgress: number;
  valueFormat: string;
  progress: number;
}

export const INITIAL_PROGRESS: ProgressValues = { processId: '', maxProgress: 100, valueFormat: 'percent', progress: 0 };

/** The values after one event: each present, meaningful member replaces its value; nothing is reset. */
export function applyProgress(values: ProgressValues, p: ProgressPayload): ProgressValues {
  const next = { ...values };
  if (p.process_id) next.processId = p.process_id;
  if (p.max_progress !== undefined && p.max_progress !== null && p.max_progress !== 0) next.maxProgress = p.max_progress;
  if (p.value_format) next.valueFormat = p.value_format;
  if (p.progress !== undefined && p.progress !== null) next.progress = p.progress;
  return next;
}

/** The operation an event starts when none is under way and it names a package; else null. */
export function operationFromProgress(
  current: OperationInProgress | null,
  p: ProgressPayload,
): OperationInProgress | null {
  if (current || !p.package_id) return null;
  return { version: p.package_id, label: p.process_id || p.operation || '', type: 'install' };
}

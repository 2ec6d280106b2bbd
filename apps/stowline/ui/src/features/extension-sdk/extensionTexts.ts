// Fixed texts of the extension SDK tab and the rules that pick them.

import type { ExtensionInformation, OperationResult } from '../../lib/types';

export const TEXTS = {
  notReady: 'Server is not ready. Please wait for the server to start.',
  emptyFields: 'Name and Repository URL cannot be empty.',
  defaultRemoval: 'Cannot remove a default extension.',
  loadExtensionsFailed: 'Failed to load extension SDK data',
  loadPackagesFailed: 'Failed to load extension packages',
  confirmFailed: 'Operation failed',
  deleteFailed: 'Failed to remove extension',
  toggleFailed: 'Failed to toggle activation',
  installFailed: 'Installation failed',
  uninstallFailed: 'Uninstallation failed',
} as const;

export const isActive = (ext: ExtensionInformation) => ext.activate === 'true';
export const isDefault = (ext: ExtensionInformation) => ext.is_default_extension === true;
export const repositoryCellText = (ext: ExtensionInformation) =>
  ext.repotype === 'file' ? 'local cache' : ext.repository;

// What a thrown value says, else the step's fixed text.
export function thrownMessage(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    const message = (error as { message: string }).message;
    if (message) return message;
  }
  return fallback;
}

// An answer counts as success only when it says so; its message is shown either
// way, and a failure without one shows the step's fixed text. An answer that is
// no object throws, which the step reports with its fixed text.
export function outcomeOf(result: unknown, failureText: string): { ok: boolean; message: string } {
  if (typeof result !== 'object' || result === null) throw new Error();
  const r = result as Partial<OperationResult>;
  const ok = r.success === true;
  const message = typeof r.message === 'string' ? r.message : '';
  return { ok, message: ok || message !== '' ? message : failureText };
}

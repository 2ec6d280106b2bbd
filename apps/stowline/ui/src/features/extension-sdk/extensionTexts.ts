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

// About as many characters as two lines of a notice hold, also where the lines
// break at blanks and the letters are wide.
export const NOTICE_CHARS = 64;
// The least of a name a shortened notice keeps.
const NAME_CHARS = 12;

/** The text of `chars` cut in its middle to at most `length` characters, its start and its end kept. */
function cutMiddle(chars: readonly string[], length: number): string {
  if (chars.length <= length) return chars.join('');
  const keep = Math.max(length - 1, 2);
  const head = Math.ceil(keep / 2);
  return `${chars.slice(0, head).join('').trimEnd()}…${chars.slice(chars.length - (keep - head)).join('').trimStart()}`;
}

/**
 * What a notice shows of `message`: a message that fits is whole. A longer one
 * keeps its start and its end, which tells how the step ended: the `name` it
 * tells of (an extension's or a package's) is shortened in its middle inside the
 * otherwise whole message; without that name in it, the message itself is.
 */
export function noticeText(message: string, name = '', limit = NOTICE_CHARS): string {
  const chars = [...message];
  if (chars.length <= limit) return message;
  const at = name ? message.indexOf(name) : -1;
  if (at < 0) return cutMiddle(chars, limit);
  const before = message.slice(0, at);
  const after = message.slice(at + name.length);
  const nameChars = [...name];
  const room = Math.max(limit - (chars.length - nameChars.length), NAME_CHARS);
  const shown = before + cutMiddle(nameChars, room) + after;
  return [...shown].length <= limit ? shown : cutMiddle([...shown], limit);
}

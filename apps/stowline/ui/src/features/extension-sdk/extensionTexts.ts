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

/** Whether a text, as the notice would draw it, fits the notice's two lines. */
export type NoticeFits = (text: string) => boolean;

// The least of a name a shortened notice keeps; a message that needs more room
// than that leaves is cut in its middle instead.
const NAME_CHARS = 12;

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
/** The letters of `text` as a reader sees them: never a base apart from its marks, nor an emoji apart. */
const graphemes = (text: string) => Array.from(segmenter.segment(text), (s) => s.segment);

/** `letters` with only `keep` of them kept, their start and their end, "…" between. */
function cutMiddle(letters: readonly string[], keep: number): string {
  if (keep >= letters.length) return letters.join('');
  const head = Math.ceil(keep / 2);
  return `${letters.slice(0, head).join('').trimEnd()}…${letters.slice(letters.length - (keep - head)).join('').trimStart()}`;
}

/** The largest count from `low` to `high` that `fits`, `low` when none does above it. */
function mostThatFits(low: number, high: number, fits: (count: number) => boolean): number {
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (fits(mid)) low = mid;
    else high = mid - 1;
  }
  return low;
}

/**
 * What a notice shows of `message`, as far as `fits` tells what the notice can
 * hold: a message that fits is whole. A longer one keeps its start and its end,
 * which tells how the step ended: the `name` it tells of (an extension's or a
 * package's) is shortened in its middle, just enough, inside the otherwise
 * whole message; without that name in it, the message itself is.
 */
export function noticeText(message: string, name: string | undefined, fits: NoticeFits): string {
  if (fits(message)) return message;
  const at = name ? message.indexOf(name) : -1;
  if (name && at >= 0) {
    const before = message.slice(0, at);
    const after = message.slice(at + name.length);
    const letters = graphemes(name);
    const withName = (keep: number) => before + cutMiddle(letters, keep) + after;
    if (letters.length > NAME_CHARS && fits(withName(NAME_CHARS)))
      return withName(mostThatFits(NAME_CHARS, letters.length - 1, (keep) => fits(withName(keep))));
  }
  const letters = graphemes(message);
  return cutMiddle(letters, mostThatFits(0, letters.length - 1, (keep) => fits(cutMiddle(letters, keep))));
}

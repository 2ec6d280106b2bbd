// Classification and checks of the platform ("Korvo") and TV repository URLs.
// The native apply command checks the same two pattern lists again.

import {
  KORVO_REPOSITORY_PATTERNS,
  RepositoryType,
  TV_REPOSITORY_PATTERNS,
  containsAnyPattern,
  patternTexts,
  type RepositoryPattern,
} from '../../lib/repositoryPatterns';

export const LOG_HINT = "\n\nSee 'Korvo Log' for more details";

export const TEXTS = {
  korvoPatternMismatch:
    'URL does not match any valid Korvo SDK URL patterns. Please use an official Korvo SDK URL, internal Brevane repository URL, or package server URL.',
  tvPatternMismatch:
    'URL does not match any valid TV repository URL patterns. Please use an official TV repository URL, internal Brevane repository URL, or package server URL.',
  invalidUrlFormat: 'Invalid URL format',
  badScheme: 'URL must use http or https scheme',
  noHost: 'URL must have a valid host',
} as const;

function classify(url: string, list: readonly RepositoryPattern[]): RepositoryType {
  const hit = list.find(([pattern]) => url.includes(pattern));
  return hit ? hit[1] : RepositoryType.UNKNOWN;
}

export const classifyKorvoRepositoryUrl = (url: string) => classify(url, KORVO_REPOSITORY_PATTERNS);
export const classifyTvRepositoryUrl = (url: string) => classify(url, TV_REPOSITORY_PATTERNS);

// A local archive or folder: file URL, zip archive, absolute path or drive path.
export function isLocalSource(value: string): boolean {
  return (
    value.startsWith('file://') ||
    value.endsWith('.zip') ||
    value.startsWith('/') ||
    /^[A-Za-z]:[\\/]/.test(value)
  );
}

export function repositoryTypeText(url: string): string {
  if (url === '') return RepositoryType.UNKNOWN;
  if (isLocalSource(url)) return RepositoryType.LOCAL;
  const korvo = classifyKorvoRepositoryUrl(url);
  if (korvo !== RepositoryType.UNKNOWN) return korvo;
  return classifyTvRepositoryUrl(url);
}

export function repositoryDisplayName(url: string, isKorvo: boolean): string {
  if (url === '') return isKorvo ? 'Korvo' : 'TV';
  if (isKorvo) {
    const type = classifyKorvoRepositoryUrl(url);
    if (type === RepositoryType.OFFICIAL) return 'Korvo Official';
    return type === RepositoryType.UNKNOWN ? 'Korvo' : 'Korvo Repository';
  }
  const type = classifyTvRepositoryUrl(url);
  if (type === RepositoryType.OFFICIAL) return 'TV Official';
  if (type === RepositoryType.LOCAL && url.endsWith('.zip')) {
    const name = url.slice(url.lastIndexOf('/') + 1).replace('.zip', '');
    return name === '' ? 'TV SDK' : name;
  }
  return type === RepositoryType.UNKNOWN ? 'TV' : 'TV Repository';
}

export interface UrlCheckResult {
  isValid: boolean;
  error?: string;
}

export function checkRepositoryUrl(url: string, isTv: boolean): UrlCheckResult {
  if (isTv) {
    if (isLocalSource(url)) return { isValid: true };
    if (containsAnyPattern(url, patternTexts(TV_REPOSITORY_PATTERNS))) return { isValid: true };
    return { isValid: false, error: TEXTS.tvPatternMismatch };
  }
  if (!containsAnyPattern(url, patternTexts(KORVO_REPOSITORY_PATTERNS))) {
    return { isValid: false, error: TEXTS.korvoPatternMismatch };
  }
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return { isValid: false, error: TEXTS.invalidUrlFormat };
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') {
    return { isValid: false, error: TEXTS.badScheme };
  }
  if (parsed.hostname === '') return { isValid: false, error: TEXTS.noHost };
  return { isValid: true };
}

// The message of a thrown value, when it carries one.
function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return '';
}

// Texts of the error popup, each but the load failure ending with the log hint.
export const applyErrorTexts = {
  invalidKorvo: (error: string) => `Invalid Korvo repository URL: ${error}${LOG_HINT}`,
  invalidTv: (error: string) => `Invalid TV repository URL: ${error}${LOG_HINT}`,
  refused: (message: string) =>
    `${message === '' ? 'Failed to apply repository configuration' : message}${LOG_HINT}`,
  thrown: (error: unknown) =>
    `Failed to apply repository configuration: ${messageOf(error) || 'Unknown error'}${LOG_HINT}`,
  loadFailed: (error: unknown) =>
    `Failed to load repository configuration: ${messageOf(error) || 'Unknown error'}`,
  browseFailed: (error: unknown) => `Failed to select file: ${messageOf(error) || 'Unknown error'}${LOG_HINT}`,
  browseUnavailable: `File selection is not available in this environment${LOG_HINT}`,
};

// What the form's values mean for the Apply button.
export function applyState(
  form: { korvo: string; tv: string },
  saved: { korvo: string; tv: string },
  applying: boolean,
  sdkOperationInProgress: boolean,
): { enabled: boolean; className: 'enabled' | 'disabled' } {
  const changed = form.korvo !== saved.korvo || form.tv !== saved.tv;
  const filled = form.korvo.trim() !== '' && form.tv.trim() !== '';
  const ready = changed && filled && !sdkOperationInProgress;
  return { enabled: ready && !applying, className: ready ? 'enabled' : 'disabled' };
}

// Repository kinds and the ordered pattern lists that classify a URL: the
// first pair whose text the URL contains (case-sensitive, untrimmed) wins. The
// native side checks URLs against the same lists (one source: settings.ts).
import { REPOSITORY_PATTERN_PAIRS } from './settings';

export enum RepositoryType {
  OFFICIAL = 'OFFICIAL',
  PACKAGE_SERVER = 'PACKAGE_SERVER',
  INTERNAL = 'INTERNAL',
  LOCAL = 'LOCAL',
  UNKNOWN = 'UNKNOWN',
}

export type RepositoryPattern = readonly [pattern: string, type: RepositoryType];

// [text, kind] pairs as constants.json writes them; each kind names a RepositoryType.
const typed = (pairs: readonly (readonly string[])[]): readonly RepositoryPattern[] =>
  pairs.map(([text, kind]) => [text, RepositoryType[kind as keyof typeof RepositoryType]] as const);

export const KORVO_REPOSITORY_PATTERNS = typed(REPOSITORY_PATTERN_PAIRS.korvo);
export const TV_REPOSITORY_PATTERNS = typed(REPOSITORY_PATTERN_PAIRS.tv);

/** Whether the URL contains any of the pattern texts. */
export function containsAnyPattern(url: string, patterns: readonly string[]): boolean {
  return patterns.some((p) => url.includes(p));
}

export const patternTexts = (list: readonly RepositoryPattern[]): string[] => list.map(([p]) => p);

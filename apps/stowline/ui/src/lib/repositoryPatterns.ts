// Repository kinds and the ordered pattern lists that classify a URL: the
// first pair whose text the URL contains (case-sensitive, untrimmed) wins.
import { PUBLIC_PACKAGE_SERVER_HOST } from './settings';

export enum RepositoryType {
  OFFICIAL = 'OFFICIAL',
  PACKAGE_SERVER = 'PACKAGE_SERVER',
  INTERNAL = 'INTERNAL',
  LOCAL = 'LOCAL',
  UNKNOWN = 'UNKNOWN',
}

export type RepositoryPattern = readonly [pattern: string, type: RepositoryType];

export const KORVO_REPOSITORY_PATTERNS: readonly RepositoryPattern[] = [
  ['sdk/korvostudio/official', RepositoryType.OFFICIAL],
  ['nelv-packages/korvo_studio', RepositoryType.INTERNAL],
  ['nelv-packages/korvo_sdk', RepositoryType.INTERNAL],
  ['packages/korvo_studio', RepositoryType.PACKAGE_SERVER],
  ['packages/korvo_sdk', RepositoryType.PACKAGE_SERVER],
];

export const TV_REPOSITORY_PATTERNS: readonly RepositoryPattern[] = [
  ['sdk/korvostudio/official', RepositoryType.OFFICIAL],
  ['nelv-packages/korvo_studio', RepositoryType.INTERNAL],
  ['packages/korvo_studio', RepositoryType.PACKAGE_SERVER],
  [`${PUBLIC_PACKAGE_SERVER_HOST}/sdk/extensions/tv_extensions`, RepositoryType.OFFICIAL],
  [`${PUBLIC_PACKAGE_SERVER_HOST}/sdk/extensions/Korvo_IoT_Headed`, RepositoryType.OFFICIAL],
  ['btv_ext_public', RepositoryType.OFFICIAL],
  ['korvo_sdk', RepositoryType.PACKAGE_SERVER],
  ['zip', RepositoryType.LOCAL],
];

/** Whether the URL contains any of the pattern texts. */
export function containsAnyPattern(url: string, patterns: readonly string[]): boolean {
  return patterns.some((p) => url.includes(p));
}

export const patternTexts = (list: readonly RepositoryPattern[]): string[] => list.map(([p]) => p);

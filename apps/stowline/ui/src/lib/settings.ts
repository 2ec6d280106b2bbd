// Settings of the front end. Their one source is apps/stowline/config/constants.json,
// which the native side compiles in, so that the two sides cannot disagree; the
// platform's addresses that sigilbox opens too come from common/platform/links.json.
import links from '../../../../../common/platform/links.json';
import constants from '../../../config/constants.json';

/** Host of the public package server, as the native side's built-in repository URLs use it. */
export const PUBLIC_PACKAGE_SERVER_HOST: string = constants.publicPackageServerHost;

export const DEFAULT_KORVO_REPOSITORY_URL: string = constants.defaultRepositoryUrls.korvo;
export const DEFAULT_TV_REPOSITORY_URL: string = constants.defaultRepositoryUrls.tv;
export const DEFAULT_IOT_REPOSITORY_URL: string = constants.defaultRepositoryUrls.iot;

/** The service port the page's own requests use when the native side cannot tell it. */
export const SERVICE_FALLBACK_PORT: number = constants.serviceFallbackPort;

/** The new-issue form of the platform's public issue tracker. */
export const ISSUE_REPORT_URL: string = links.issueReportUrl;

/** The pattern lists of the repository URLs, as [text, kind] pairs (repositoryPatterns.ts). */
export const REPOSITORY_PATTERN_PAIRS = constants.repositoryPatterns;

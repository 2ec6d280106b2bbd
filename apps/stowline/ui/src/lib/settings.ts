// Settings of the front end.

/** Host of the public package server, as the native side's built-in repository URLs use it. */
export const PUBLIC_PACKAGE_SERVER_HOST = 'packages.korvo.example';

export const DEFAULT_KORVO_REPOSITORY_URL = `https://${PUBLIC_PACKAGE_SERVER_HOST}/sdk/korvostudio/official/`;
export const DEFAULT_TV_REPOSITORY_URL = `https://${PUBLIC_PACKAGE_SERVER_HOST}/sdk/extensions/tv_extensions/`;
export const DEFAULT_IOT_REPOSITORY_URL = `https://${PUBLIC_PACKAGE_SERVER_HOST}/sdk/extensions/Korvo_IoT_Headed/`;

/** The new-issue form of the platform's public issue tracker. */
export const ISSUE_REPORT_URL = 'https://issues.korvo.example/korvo-sdk/issues/new';

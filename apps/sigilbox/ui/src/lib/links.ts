/** The issue tracker's new-issue page; the one address the opener may open. */
export const ISSUE_REPORT_URL = 'https://github.com/korvo-platform/korvo-sdk/issues/new';

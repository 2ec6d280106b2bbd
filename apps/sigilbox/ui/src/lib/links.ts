// Addresses the native side and stowline hold too: their one source is common/platform/links.json.
import links from '../../../../../common/platform/links.json';

/** The issue tracker's new-issue page; the one address the opener may open. */
export const ISSUE_REPORT_URL: string = links.issueReportUrl;

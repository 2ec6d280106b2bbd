// Addresses the native side holds too: their one source is apps/sigilbox/config/constants.json.
import constants from '../../../config/constants.json';

/** The issue tracker's new-issue page; the one address the opener may open. */
export const ISSUE_REPORT_URL: string = constants.issueReportUrl;

import { expect, test } from 'vitest';
import { ISSUE_REPORT_URL } from './links';

// The native side's grant admits the same address (config/tests/grants_test.cpp).
test('the issue-report address', () => {
  expect(ISSUE_REPORT_URL).toBe('https://issues.korvo.example/korvo-sdk/issues/new');
});

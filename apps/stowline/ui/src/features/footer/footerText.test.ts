import { expect, test } from 'vitest';
import { failureText, footerState, operationText, percentText } from './footerText';

test.each([
  [1, 3, 'fraction', '33%'],
  [2, 3, 'fraction', '67%'],
  [1, 8, 'fraction', '13%'],
  [3, 3, 'fraction', '100%'],
  [7, 0, 'fraction', '7%'],
  [45, 100, 'percent', '45%'],
  [45, 200, 'percent', '45%'],
  [0, 100, 'percent', 'In Progress'],
  [0, 3, 'fraction', 'In Progress'],
])('progress %d of %d as %s shows %s', (progress, max, format, text) => {
  expect(percentText(progress, max, format)).toBe(text);
});

test.each([
  [false, false, 'hidden'],
  [true, false, 'progress'],
  [false, true, 'failure'],
  [true, true, 'failure'],
] as const)('visible %s, error %s: %s', (visible, error, state) => {
  expect(footerState(visible, error)).toBe(state);
});

test.each([
  [true, 'Installing 9.0 TV', 'Updating Korvo Package'],
  [false, 'Installing 9.0 TV', 'Installing 9.0 TV'],
])('update %s: operation text of %j', (update, message, text) => {
  expect(operationText(update, message)).toBe(text);
});

const INSTALL = 'SDK Installation Failed. See Korvo logs for details.';
const UNINSTALL = 'SDK Uninstallation Failed. See Korvo logs for details.';
test.each([
  [true, 'Installing', 'uninstall', 'SDK Updating Failed. See Korvo logs for details.'],
  [false, 'Installing', 'uninstall', UNINSTALL],
  [false, 'Installing', 'install', INSTALL],
  [false, 'Uninstalling 9.0 TV', 'install', INSTALL],
  [false, 'Uninstalling 9.0 TV', null, UNINSTALL],
  [false, 'Installing', null, INSTALL],
] as const)('update %s, %j, failed %s: %s', (update, message, failed, text) => {
  expect(failureText(update, message, failed)).toBe(text);
});

import { expect, test } from 'vitest';
import { failureText, footerState, operationMessage, operationText, percentText } from './footerText';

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
  // The failure of a card's operation stays named so while an update runs.
  [true, 'Installing', 'uninstall', UNINSTALL],
  [true, 'Installing', 'install', INSTALL],
  [true, 'Installing', null, 'SDK Updating Failed. See Korvo logs for details.'],
  [false, 'Installing', 'uninstall', UNINSTALL],
  [false, 'Installing', 'install', INSTALL],
  [false, 'Uninstalling 9.0 TV', 'install', INSTALL],
  [false, 'Uninstalling 9.0 TV', null, UNINSTALL],
  [false, 'Installing', null, INSTALL],
] as const)('update %s, %j, failed %s: %s', (update, message, failed, text) => {
  expect(failureText(update, message, failed)).toBe(text);
});

const TV_INSTALL = { version: '9.0', label: '9.0 TV', type: 'install' as const };
const KORVO_UNINSTALL = { version: '10.0', label: '10.0 Korvo', type: 'uninstall' as const };
test.each([
  ['nothing runs or failed', null, null, 'Installing'],
  ['a running install', TV_INSTALL, null, 'Installing 9.0 TV'],
  ['a failed uninstall', null, KORVO_UNINSTALL, 'Uninstalling 10.0 Korvo'],
  ['a new install while an uninstall failure shows', TV_INSTALL, KORVO_UNINSTALL, 'Installing 9.0 TV'],
])('operation message: %s', (_, running, failed, text) => {
  expect(operationMessage(running, failed)).toBe(text);
});

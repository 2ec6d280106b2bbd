import { expect, test } from 'vitest';
import { PUBLIC_PACKAGE_SERVER_HOST } from '../../lib/settings';
import {
  LOG_HINT,
  TEXTS,
  applyErrorTexts,
  applyState,
  checkRepositoryUrl,
  repositoryDisplayName,
  repositoryTypeText,
} from './repositoryUrls';

const official = `https://${PUBLIC_PACKAGE_SERVER_HOST}/sdk/korvostudio/official/`;
const tvOfficial = `https://${PUBLIC_PACKAGE_SERVER_HOST}/sdk/extensions/tv_extensions/`;
const internal = 'https://repo.corp/nelv-packages/korvo_studio/x';

// url, Korvo name, TV name, type text
test.each([
  ['', 'Korvo', 'TV', 'UNKNOWN'],
  [official, 'Korvo Official', 'TV Official', 'OFFICIAL'],
  [tvOfficial, 'Korvo', 'TV Official', 'OFFICIAL'],
  [internal, 'Korvo Repository', 'TV Repository', 'INTERNAL'],
  ['https://repo.corp/packages/korvo_sdk/', 'Korvo Repository', 'TV Repository', 'PACKAGE_SERVER'],
  ['https://repo.corp/nelv-packages/korvo_sdk/', 'Korvo Repository', 'TV Repository', 'INTERNAL'],
  ['https://repo.corp/Packages/Korvo_SDK/', 'Korvo', 'TV', 'UNKNOWN'],
  ['https://x.example/zipfiles/tv', 'Korvo', 'TV Repository', 'LOCAL'],
  ['C:/sdk/tv.zip', 'Korvo', 'tv', 'LOCAL'],
  ['C:\\sdk\\tv.zip', 'Korvo', 'C:\\sdk\\tv', 'LOCAL'],
  ['.zip', 'Korvo', 'TV SDK', 'LOCAL'],
  ['/opt/tv', 'Korvo', 'TV', 'LOCAL'],
  ['file:///home/me/tv.zip', 'Korvo', 'tv', 'LOCAL'],
])('%j is named %j / %j with type %j', (url, korvoName, tvName, type) => {
  expect(repositoryDisplayName(url, true)).toBe(korvoName);
  expect(repositoryDisplayName(url, false)).toBe(tvName);
  expect(repositoryTypeText(url)).toBe(type);
});

test.each([
  // Korvo values
  [official, false, undefined],
  [internal, false, undefined],
  ['https://repo.corp/other/', false, TEXTS.korvoPatternMismatch],
  ['repo.corp/packages/korvo_sdk', false, TEXTS.invalidUrlFormat],
  ['ftp://repo.corp/packages/korvo_sdk', false, TEXTS.badScheme],
  ['file:///packages/korvo_sdk', false, TEXTS.badScheme],
  ['C:/sdk/tv.zip', false, TEXTS.korvoPatternMismatch],
  ['/opt/tv', false, TEXTS.korvoPatternMismatch],
  // TV values
  [tvOfficial, true, undefined],
  ['file:///home/me/tv.zip', true, undefined],
  ['C:\\sdk\\tv.zip', true, undefined],
  ['/opt/tv', true, undefined],
  ['https://x.example/zipfiles/tv', true, undefined],
  ['no scheme btv_ext_public', true, undefined],
  ['https://repo.corp/other/', true, TEXTS.tvPatternMismatch],
])('check %j (tv %s)', (url, isTv, error) => {
  expect(checkRepositoryUrl(url, isTv)).toEqual(error ? { isValid: false, error } : { isValid: true });
});

test('error popup texts', () => {
  expect(applyErrorTexts.invalidKorvo('Invalid URL format')).toBe(`Invalid Korvo repository URL: Invalid URL format${LOG_HINT}`);
  expect(applyErrorTexts.invalidTv('x')).toBe(`Invalid TV repository URL: x${LOG_HINT}`);
  expect(LOG_HINT).toBe("\n\nSee 'Korvo Log' for more details");
  expect(applyErrorTexts.refused('')).toBe(`Failed to apply repository configuration${LOG_HINT}`);
  expect(applyErrorTexts.refused('Operation failed: boom')).toBe(`Operation failed: boom${LOG_HINT}`);
  expect(applyErrorTexts.thrown(new Error('lost'))).toBe(`Failed to apply repository configuration: lost${LOG_HINT}`);
  expect(applyErrorTexts.thrown(undefined)).toBe(`Failed to apply repository configuration: Unknown error${LOG_HINT}`);
  expect(applyErrorTexts.loadFailed(new Error('Invalid repository configuration data'))).toBe(
    'Failed to load repository configuration: Invalid repository configuration data',
  );
  expect(applyErrorTexts.browseFailed({})).toBe(`Failed to select file: Unknown error${LOG_HINT}`);
});

const saved = { korvo: official, tv: tvOfficial };
test.each([
  ['unchanged values', saved, false, false, { enabled: false, className: 'disabled' }],
  ['changed values that fail the checks', { korvo: 'x', tv: 'y' }, false, false, { enabled: true, className: 'enabled' }],
  ['a changed value', { ...saved, tv: 'C:/tv.zip' }, false, false, { enabled: true, className: 'enabled' }],
  ['a blank value', { ...saved, tv: '   ' }, false, false, { enabled: false, className: 'disabled' }],
  ['while applying', { ...saved, tv: 'C:/tv.zip' }, true, false, { enabled: false, className: 'enabled' }],
  ['during an SDK operation', { ...saved, tv: 'C:/tv.zip' }, false, true, { enabled: false, className: 'disabled' }],
])('apply button: %s', (_name, form, applying, busy, expected) => {
  expect(applyState(form, saved, applying, busy)).toEqual(expected);
});

test('apply button stays off for saved values that would fail the checks', () => {
  const bad = { korvo: 'x', tv: 'y' };
  expect(applyState(bad, bad, false, false).enabled).toBe(false);
});

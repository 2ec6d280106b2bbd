import { expect, test } from 'vitest';
import { KORVO_REPOSITORY_PATTERNS, RepositoryType, TV_REPOSITORY_PATTERNS } from './repositoryPatterns';
import {
  DEFAULT_IOT_REPOSITORY_URL,
  DEFAULT_KORVO_REPOSITORY_URL,
  DEFAULT_TV_REPOSITORY_URL,
  ISSUE_REPORT_URL,
  SERVICE_FALLBACK_PORT,
} from './settings';

// The native side reads the same source and pins the same values (model/shared_constants_test.cpp).
test('the values both sides hold', () => {
  expect([DEFAULT_KORVO_REPOSITORY_URL, DEFAULT_TV_REPOSITORY_URL, DEFAULT_IOT_REPOSITORY_URL]).toEqual([
    'https://packages.korvo.example/sdk/korvostudio/official/',
    'https://packages.korvo.example/sdk/extensions/tv_extensions/',
    'https://packages.korvo.example/sdk/extensions/Korvo_IoT_Headed/',
  ]);
  expect(SERVICE_FALLBACK_PORT).toBe(12346);
  expect(ISSUE_REPORT_URL).toBe('https://issues.korvo.example/korvo-sdk/issues/new');
});

test('the pattern lists keep their order, and every kind is a repository type', () => {
  const { OFFICIAL, INTERNAL, PACKAGE_SERVER, LOCAL } = RepositoryType;
  expect(KORVO_REPOSITORY_PATTERNS.map(([, type]) => type)).toEqual([
    OFFICIAL,
    INTERNAL,
    INTERNAL,
    PACKAGE_SERVER,
    PACKAGE_SERVER,
  ]);
  expect(TV_REPOSITORY_PATTERNS).toEqual([
    ['sdk/korvostudio/official', OFFICIAL],
    ['nelv-packages/korvo_studio', INTERNAL],
    ['packages/korvo_studio', PACKAGE_SERVER],
    ['packages.korvo.example/sdk/extensions/tv_extensions', OFFICIAL],
    ['packages.korvo.example/sdk/extensions/Korvo_IoT_Headed', OFFICIAL],
    ['btv_ext_public', OFFICIAL],
    ['korvo_sdk', PACKAGE_SERVER],
    ['zip', LOCAL],
  ]);
});

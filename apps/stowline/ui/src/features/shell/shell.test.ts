import { expect, test } from 'vitest';
import { repositoryWindowPosition } from './placement';
import { applyProgress, INITIAL_PROGRESS, operationFromProgress } from './progress';
import { latestVersions, sdkVersionRows } from './versions';

test.each([
  [{ x: 100, y: 50 }, { width: 1800, height: 1200 }, 2, { x: 250, y: 150 }],
  [{ x: 0, y: 0 }, { width: 900, height: 600 }, 1, { x: 200, y: 125 }],
  [{ x: 10, y: 10 }, { width: 901, height: 601 }, 1, { x: 211, y: 135 }],
  [{ x: -1000, y: 0 }, { width: 901, height: 600 }, 1, { x: -799, y: 125 }],
  [{ x: 15, y: 15 }, { width: 1350, height: 900 }, 1.5, { x: 210, y: 135 }],
  [{ x: 0, y: 0 }, { width: 300, height: 200 }, 1, { x: -100, y: -75 }],
])('main at %j size %j scale %d: repository window at %j', (pos, size, scale, expected) => {
  expect(repositoryWindowPosition(pos, size, scale)).toEqual(expected);
});

const SEEN = { processId: 'p1', maxProgress: 200, valueFormat: 'fraction', progress: 40 };
test.each([
  ['relay form keeps the format', { process_id: 'p2', progress: 5, max_progress: 10 },
    { processId: 'p2', maxProgress: 10, valueFormat: 'fraction', progress: 5 }],
  ['empty id, zero or null maximum leave them', { process_id: '', max_progress: 0, progress: 7 },
    { ...SEEN, progress: 7 }],
  ['null maximum', { max_progress: null }, SEEN],
  ['progress 0 is taken', { progress: 0 }, { ...SEEN, progress: 0 }],
  ['command form', { operation: 'install_sdk', process_id: '9.0', progress: 100, max_progress: 100,
    value_format: 'percent', message: 'done', package_id: null },
    { processId: '9.0', maxProgress: 100, valueFormat: 'percent', progress: 100 }],
  ['nothing', {}, SEEN],
])('%s', (_, payload, expected) => {
  expect(applyProgress(SEEN, payload)).toEqual(expected);
});

test('the first values', () => {
  expect(INITIAL_PROGRESS).toEqual({ processId: '', maxProgress: 100, valueFormat: 'percent', progress: 0 });
});

const RUNNING = { version: '9.0', label: '9.0 TV', type: 'install' as const };
test.each([
  ['a package while an SDK install runs', RUNNING, { package_id: 'pkg', process_id: 'p' }, null],
  ['a package, labelled by process id', null, { package_id: 'pkg', process_id: 'p', operation: 'op' },
    { version: 'pkg', label: 'p', type: 'install' }],
  ['a package, labelled by operation', null, { package_id: 'pkg', process_id: '', operation: 'op' },
    { version: 'pkg', label: 'op', type: 'install' }],
  ['a package without labels', null, { package_id: 'pkg' }, { version: 'pkg', label: '', type: 'install' }],
  ['no package', null, { package_id: null, process_id: 'p' }, null],
  ['empty package', null, { package_id: '' }, null],
])('%s', (_, current, payload, expected) => {
  expect(operationFromProgress(current, payload)).toEqual(expected);
});

test.each([
  ['both lists', ['10.0', '9.0'], ['9.0'], null, { korvo: '10.0', tv: '9.0' }],
  ['no Korvo versions', [], ['9.0'], null, { korvo: '10.0', tv: '9.0' }],
  ['no TV versions', ['11.0'], [], null, { korvo: '11.0', tv: '10.0' }],
  ['neither, none before', [], [], null, null],
  ['neither keeps the last', [], [], { korvo: '8.0', tv: '7.0' }, { korvo: '8.0', tv: '7.0' }],
])('newest versions: %s', (_, korvoVersions, tvVersions, previous, expected) => {
  expect(latestVersions({ korvoVersions, tvVersions, installedVersions: {} }, previous)).toEqual(expected);
});

test('status keys become rows in map order', () => {
  expect(sdkVersionRows({ '9.0-TV': true, '10.0-Korvo': false, '8.0-IOT': true })).toEqual([
    { DevGroup: 'TV', PlatformVersion: '9.0', Installed: true },
    { DevGroup: 'Korvo', PlatformVersion: '10.0', Installed: false },
    { DevGroup: 'Korvo', PlatformVersion: '8.0', Installed: true },
  ]);
  expect(sdkVersionRows({})).toEqual([]);
});

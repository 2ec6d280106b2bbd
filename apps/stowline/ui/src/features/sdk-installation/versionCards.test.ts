import { describe, expect, test } from 'vitest';
import {
  buildVersionCards,
  commandLabel,
  mergeServiceStatus,
  rowsFromInstalledVersions,
  statusMapFromRows,
  toStatusKeyForLabel,
  isUnderWay,
  newlyFailed,
} from './versionCards';

describe('buildVersionCards', () => {
  test.each([
    ['10.0', '9.0', ['10.0 Korvo', '9.0 TV', '9.0 Korvo', '8.0 Korvo', '7.0 IOT-Headed + Mobile', '6.5 IOT-Headed + Mobile', '6.0 IOT-Headed + Mobile']],
    ['10.0', '10.0', ['10.0 Korvo', '10.0 TV', '9.0 Korvo', '8.0 Korvo', '7.0 IOT-Headed + Mobile', '6.5 IOT-Headed + Mobile', '6.0 IOT-Headed + Mobile']],
    ['9.5', '9.0', ['9.5 Korvo', '9.0 TV', '8.5 Korvo', '7.0 IOT-Headed + Mobile', '6.5 IOT-Headed + Mobile', '6.0 IOT-Headed + Mobile']],
    ['8.0', '7.0', ['8.0 Korvo', '7.0 TV', '7.0 IOT-Headed + Mobile', '6.5 IOT-Headed + Mobile', '6.0 IOT-Headed + Mobile']],
    ['7', '9', ['7.0 Korvo', '9.0 TV', '7.0 IOT-Headed + Mobile', '6.5 IOT-Headed + Mobile', '6.0 IOT-Headed + Mobile']],
    ['6.5', '9.0', ['6.5 Korvo', '9.0 TV', '6.5 IOT-Headed + Mobile', '6.0 IOT-Headed + Mobile']],
    ['6.0', '9.0', ['6.0 Korvo', '9.0 TV', '6.0 IOT-Headed + Mobile']],
    ['5.9', '9.0', ['5.9 Korvo', '9.0 TV']],
    ['10.0-beta', '9.0', ['10.0 Korvo', '9.0 TV', '9.0 Korvo', '8.0 Korvo', '7.0 IOT-Headed + Mobile', '6.5 IOT-Headed + Mobile', '6.0 IOT-Headed + Mobile']],
    ['', '9.0', []],
    ['10.0', null, []],
    ['abc', '9.0', []],
  ])('korvo %s, tv %s', (korvo, tv, labels) => {
    expect(buildVersionCards(korvo, tv).map((c) => c.label)).toEqual(labels);
  });

  test('cards carry one-decimal versions and keys by label', () => {
    const cards = buildVersionCards('10', '10');
    expect(cards.slice(0, 2).map(toStatusKeyForLabel)).toEqual(['10.0-Korvo', '10.0-TV']);
    expect(cards.at(-1)).toEqual({ version: '6.0', label: '6.0 IOT-Headed + Mobile' });
    expect(toStatusKeyForLabel({ version: '6.5', label: '6.5 IOT-Headed + Mobile' })).toBe('6.5-Korvo');
  });
});

test.each([
  ['9.0 TV', 'TV'],
  ['10.0 Korvo', '10.0 Korvo'],
  ['7.0 IOT-Headed + Mobile', '7.0 IOT-Headed + Mobile'],
])('command label of %s', (label, expected) => {
  expect(commandLabel(label)).toBe(expected);
});

test('rows and status map from the installed-versions map', () => {
  const rows = rowsFromInstalledVersions({ '9.0-TV': true, '10.0-Korvo': false });
  expect(rows).toEqual([
    { PlatformVersion: '9.0', DevGroup: 'TV', Installed: true },
    { PlatformVersion: '10.0', DevGroup: 'Korvo', Installed: false },
  ]);
  expect(statusMapFromRows(rows)).toEqual({ '9.0-TV': 'uninstall', '10.0-Korvo': 'install' });
  expect(rowsFromInstalledVersions(undefined)).toEqual([]);
});

test('a service refresh keeps running operations and replaces the rest', () => {
  const merged = mergeServiceStatus(
    { '9.0-TV': 'installing', '8.0-Korvo': 'error', '10.0-Korvo': 'uninstalling', '7.0-TV': 'install' },
    { '9.0-TV': true, '8.0-Korvo': false, '10.0-Korvo': false },
  );
  expect(merged).toEqual({ '9.0-TV': 'installing', '8.0-Korvo': 'install', '10.0-Korvo': 'uninstalling', '7.0-TV': 'install' });
});

const KORVO_65 = { version: '6.5', label: '6.5 Korvo' };
const IOT_65 = { version: '6.5', label: '6.5 IOT-Headed + Mobile' };
test.each([
  ['the card the operation names', { ...KORVO_65, type: 'install' }, KORVO_65, true],
  ['its twin on the shared key', { ...KORVO_65, type: 'install' }, IOT_65, false],
  ['the twin when it runs itself', { ...IOT_65, type: 'uninstall' }, IOT_65, true],
  ['no record, running status', null, IOT_65, true],
  ['no record, idle status', null, { version: '9.0', label: '9.0 TV' }, false],
] as const)('under way: %s', (_, operation, card, expected) => {
  expect(isUnderWay(operation, card, { '6.5-Korvo': 'installing', '9.0-TV': 'install' })).toBe(expected);
});

test.each([
  ['a running card fails', { a: 'installing' }, { a: 'error' }, true],
  ['a second card fails while the first failure shows', { a: 'error', b: 'uninstalling' },
    { a: 'error', b: 'error' }, true],
  ['a failure stays', { a: 'error' }, { a: 'error', b: 'install' }, false],
  ['an operation succeeds', { a: 'installing' }, { a: 'uninstall' }, false],
  ['the first status map', {}, { a: 'error' }, true],
] as const)('newly failed: %s', (_, before, after, expected) => {
  expect(newlyFailed(before, after)).toBe(expected);
});

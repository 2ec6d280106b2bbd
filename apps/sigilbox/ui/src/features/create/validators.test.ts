import { describe, expect, test } from 'vitest';
import {
  errorText,
  InputError,
  isStepComplete,
  mergeDuids,
  normalizeProfileName,
  refreshDuids,
  tickedDuids,
  validateAuthorName,
  validatePassword,
  validatePasswordConfirmation,
  validateProfileName,
  type StepInputs,
} from './validators';

describe('normalizeProfileName', () => {
  test.each([
    ['  my   profile  ', 'my profile'],
    ['a\tb', 'a\tb'],
    ['a \t b', 'a b'],
    ['\n line \r\n', 'line'],
    ['a\u00a0\u00a0b', 'a b'],
    ['   ', ''],
    ['plain', 'plain'],
  ])('%j -> %j', (typed, normalized) => expect(normalizeProfileName(typed)).toBe(normalized));
});

describe('validateProfileName', () => {
  const existing = ['Release', 'tv-debug'];
  test.each([
    [undefined, 'loaded', InputError.UndefinedValue],
    ['', 'loaded', InputError.EmptyString],
    ['KORVO', 'loaded', InputError.ReservedWordUsed],
    ['Brevane', 'loaded', InputError.ReservedWordUsed],
    ['korvo-release', 'loaded', InputError.NoError],
    ['RELEASE', 'loaded', InputError.NameAlreadyExists],
    ['TV-DEBUG', 'loaded', InputError.NameAlreadyExists],
    ['release2', 'loaded', InputError.NoError],
    ['a/b', 'loaded', InputError.UnsafeName],
    ['..\\up', 'loaded', InputError.UnsafeName],
    ['tab\tname', 'loaded', InputError.UnsafeName],
    ['nul\u0000', 'loaded', InputError.UnsafeName],
    ['.', 'loaded', InputError.UnsafeEnding],
    ['..', 'loaded', InputError.UnsafeEnding],
    ['name.', 'loaded', InputError.UnsafeEnding],
    ['name ', 'loaded', InputError.UnsafeEnding],
    ...[':', '*', '?', '"', '<', '>', '|'].map((c) => [`a${c}b`, 'loaded', InputError.UnsafeCharacter] as const),
    ...['CON', 'prn', 'Aux', 'nul', 'COM1', 'com9', 'LPT1', 'lpt9', 'nul.p12'].map(
      (n) => [n, 'loaded', InputError.DeviceName] as const,
    ),
    ['com0', 'loaded', InputError.NoError],
    ['console', 'loaded', InputError.NoError],
    ['.hidden', 'loaded', InputError.NoError],
    ['v1.2', 'loaded', InputError.NoError],
    ['new-profile', 'failed', InputError.ProfileListUnavailable],
    ['korvo', 'failed', InputError.ReservedWordUsed],
    ['new-profile', 'loading', InputError.UndefinedValue],
  ] as const)('%j (list %s) -> %i', (name, state, expected) =>
    expect(validateProfileName(name, existing, state)).toBe(expected),
  );

  test('an empty list refuses no name as existing', () =>
    expect(validateProfileName('anything', [], 'loaded')).toBe(InputError.NoError));
});

describe('the line under an unsafe profile name says what is refused', () => {
  const separators = 'Profile name must not contain path separators or control characters';
  const characters = 'Profile name must not contain any of the characters : * ? " < > |';
  const ending = 'Profile name must not end with a dot or a space';
  const device =
    'Profile name must not be a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), with or without an extension';
  test.each([
    ['a/b', separators],
    ['a\\b', separators],
    ['tab\tname', separators],
    ['bell\u0007', separators],
    ['a:b', characters],
    ['what?', characters],
    ['a*b|c', characters],
    ['"quoted"', characters],
    ['name.', ending],
    ['..', ending],
    ['Aux', device],
    ['com1.p12', device],
    ['a/b:c', separators],
  ])('%j: %s', (name, line) => expect(errorText('profileName', validateProfileName(name, [], 'loaded'))).toBe(line));
});

test.each([
  [undefined, InputError.UndefinedValue],
  ['', InputError.EmptyString],
  ['korVO', InputError.ReservedWordUsed],
  ['Korvo Team', InputError.NoError],
  ['  spaced  ', InputError.NoError],
])('validateAuthorName(%j) -> %i', (name, expected) => expect(validateAuthorName(name)).toBe(expected));

test.each([
  [undefined, InputError.UndefinedValue],
  ['', InputError.PasswordTooShort],
  ['Abc1234', InputError.PasswordTooShort],
  ['abcd1234', InputError.PasswordMissingCharacter],
  ['ABCD1234', InputError.PasswordMissingCharacter],
  ['Abcdefgh', InputError.PasswordMissingCharacter],
  ['Äbcd1234', InputError.PasswordMissingCharacter],
  ['Abcd1234', InputError.NoError],
  // Length counts UTF-16 code units: one astral character is two.
  ['Ab1😀😀😀', InputError.NoError],
  ['Ab1😀😀', InputError.PasswordTooShort],
])('validatePassword(%j) -> %i', (password, expected) => expect(validatePassword(password)).toBe(expected));

test.each([
  ['Abcd1234', undefined, InputError.PasswordMismatch],
  ['Abcd1234', '', InputError.EmptyString],
  [undefined, '', InputError.EmptyString],
  [undefined, undefined, InputError.NoError],
  ['Abcd1234', 'Abcd1234', InputError.NoError],
  ['Abcd1234', 'abcd1234', InputError.PasswordMismatch],
])('validatePasswordConfirmation(%j, %j) -> %i', (password, confirmation, expected) =>
  expect(validatePasswordConfirmation(password, confirmation)).toBe(expected),
);

test.each([
  ['profileName', InputError.ReservedWordUsed, 'Reserved words are not allowed'],
  ['profileName', InputError.NameAlreadyExists, 'Profile name already exists. Please try with another profile name'],
  ['profileName', InputError.UnsafeName, 'Profile name must not contain path separators or control characters'],
  ['profileName', InputError.EmptyString, undefined],
  ['authorName', InputError.ReservedWordUsed, 'Author name contains invalid characters'],
  ['password', InputError.PasswordTooShort, 'Password must be at least 8 characters'],
  ['password', InputError.PasswordMissingCharacter, 'Must include lowercase letters, uppercase letters, and numbers'],
  ['password', InputError.UndefinedValue, undefined],
  ['confirmation', InputError.EmptyString, 'Password confirmation is required'],
  ['confirmation', InputError.PasswordMismatch, 'Password do not match'],
  ['keyFilePassword', InputError.PasswordMismatch, 'The password is incorrect. Please check your password and try again.'],
  ['keyFilePassword', InputError.NoError, undefined],
] as const)('errorText(%s, %i) = %j', (field, error, text) => expect(errorText(field, error)).toBe(text));

describe('isStepComplete', () => {
  const none: StepInputs = {
    step: 1,
    authorTab: 1,
    distributorTab: 1,
    duidOption: 1,
    kindChosen: false,
    isBrevane: false,
    profileNameOk: false,
    authorKeyFileChosen: false,
    authorKeyFileOk: false,
    authorNameOk: false,
    authorPasswordOk: false,
    authorConfirmOk: false,
    distributorKeyFileChosen: false,
    distributorKeyFileOk: false,
    distributorPasswordOk: false,
    distributorConfirmOk: false,
    duidListFileUsable: false,
    hasSelectedDuid: false,
  };
  const authorNew = { authorNameOk: true, authorPasswordOk: true, authorConfirmOk: true };
  const brevanePasswords = { isBrevane: true, distributorPasswordOk: true, distributorConfirmOk: true };
  test.each<[string, Partial<StepInputs>, boolean]>([
    ['1: kind and valid name', { kindChosen: true, profileNameOk: true }, true],
    ['1: no kind', { profileNameOk: true }, false],
    ['1: invalid name', { kindChosen: true }, false],
    ['2 new: all three fields valid', { step: 2, ...authorNew }, true],
    ['2 new: confirmation missing', { step: 2, ...authorNew, authorConfirmOk: false }, false],
    ['2 import: file checked', { step: 2, authorTab: 2, authorKeyFileChosen: true, authorKeyFileOk: true }, true],
    ['2 import: no file', { step: 2, authorTab: 2, authorKeyFileOk: true }, false],
    ['2 import: new-key fields do not count', { step: 2, authorTab: 2, ...authorNew }, false],
    ['3 Korvo new: always', { step: 3 }, true],
    ['3 import: file checked', { step: 3, distributorTab: 2, distributorKeyFileChosen: true, distributorKeyFileOk: true }, true],
    ['3 import: file refused', { step: 3, distributorTab: 2, distributorKeyFileChosen: true }, false],
    ['3 Brevane list file: a file that can be sent', { step: 3, ...brevanePasswords, duidListFileUsable: true }, true],
    ['3 Brevane list file: none usable', { step: 3, ...brevanePasswords }, false],
    ['3 Brevane entries: one ticked', { step: 3, ...brevanePasswords, duidOption: 2, hasSelectedDuid: true }, true],
    ['3 Brevane entries: none ticked', { step: 3, ...brevanePasswords, duidOption: 2 }, false],
    ['3 Brevane: password invalid', { step: 3, ...brevanePasswords, distributorPasswordOk: false, duidOption: 2, hasSelectedDuid: true }, false],
    ['4: never', { step: 4, kindChosen: true, profileNameOk: true }, false],
  ])('%s', (_, over, expected) => expect(isStepComplete({ ...none, ...over })).toBe(expected));
});

test.each([
  [['A', '', 'B'], [2, 0, 1], ['B', 'A']],
  [['A', 'B'], [], []],
  [['A'], [3], []],
])('tickedDuids(%j, %j) = %j', (entries, ticked, expected) => expect(tickedDuids(entries, ticked)).toEqual(expected));

test.each([
  [['X', '', ''], ['Y', 'X'], ['X', '', 'Y']],
  [[], ['A', 'A', 'B'], ['A', 'B']],
  [['A'], [], ['A']],
])('mergeDuids(%j, %j) = %j', (entries, fromService, expected) =>
  expect(mergeDuids(entries, fromService)).toEqual(expected),
);

describe('refreshDuids: the ticked texts after a refresh are those before it', () => {
  test.each([
    ['folded empties move a tick', ['', '', 'C'], [2], ['S1'], ['', 'C', 'S1'], [1]],
    ['ticking order kept', ['A', 'B'], [1, 0], ['C'], ['A', 'B', 'C'], [1, 0]],
    ['two ticked repeats become one tick', ['A', 'x', 'A'], [2, 0], [], ['A', 'x'], [0]],
    ['a ticked empty entry stays a ticked empty entry', ['', 'B', ''], [2], ['B'], ['', 'B'], [0]],
    ['nothing ticked', ['A'], [], ['A', 'B'], ['A', 'B'], []],
    ['a tick past the end is dropped', ['A'], [4], ['B'], ['A', 'B'], []],
  ])('%s', (_, entries, ticked, fromService, newEntries, newTicked) => {
    const refreshed = refreshDuids(entries, ticked, fromService);
    expect(refreshed).toEqual({ entries: newEntries, ticked: newTicked });
    const texts = (e: string[], t: number[]) => [...new Set(tickedDuids(e, t))];
    expect(texts(refreshed.entries, refreshed.ticked)).toEqual(texts(entries, ticked));
  });
});

import { beforeEach, describe, expect, test, vi } from 'vitest';
import { installFakeHost, refusal, success, type FakeHost } from '../test/fakeHost';
import { certificateApi } from './certificateApi';
import { CertificateService, nextProfileNumber } from './certificateService';
import {
  errorMessageStore,
  handleCertificateCreated,
  handleChangeMarkedProfile,
  initCertificateData,
  markTarget,
  profileListStore,
  selectedProfileIdStore,
  toDisplayError,
  deleteProfileById,
} from './certificateStore';
import { NOT_AVAILABLE } from './types';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('transformApiDataToCertificateData', () => {
  const service = new CertificateService();
  const three = [{ name: 'a' }, { name: 'b' }, { name: 'c' }];
  test.each([
    ['active named', 'b', 'profile-2'],
    ['active empty: the first', '', 'profile-1'],
    ['active absent: the first', undefined, 'profile-1'],
    ['active unknown: none', 'zz', undefined],
    ['case differs: none', 'B', undefined],
  ])('%s', (_, activeProfile, selected) => {
    const data = service.transformApiDataToCertificateData({ profiles: three, activeProfile });
    expect(data.profiles.map((p) => p.id)).toEqual(['profile-1', 'profile-2', 'profile-3']);
    expect(data.selectedProfile).toBe(selected);
  });

  test('an empty list selects nothing', () =>
    expect(service.transformApiDataToCertificateData({ profiles: [] }).selectedProfile).toBeUndefined());
});

test.each([
  [[], 1],
  [['profile-1', 'profile-2'], 3],
  // profile-1 deleted: the list length plus one is taken by profile-3.
  [['profile-2', 'profile-3'], 4],
  [['profile-3', 'profile-2', 'profile-4'], 5],
])('nextProfileNumber(%j) = %i', (ids, n) => {
  const service = new CertificateService();
  const profiles = ids.map((id) => ({ ...service.createCertificateProfile('x', 0), id }));
  expect(nextProfileNumber(profiles)).toBe(n);
});

describe('mapCertificateInfoToKeyDetails', () => {
  const service = new CertificateService();
  test.each([
    ['verifiedBy before issuer', { verifiedBy: 'V', issuer: 'I' }, 'verifiedBy', 'V'],
    ['issuer when verifiedBy empty', { verifiedBy: '', issuer: 'I' }, 'verifiedBy', 'I'],
    ['neither', {}, 'verifiedBy', NOT_AVAILABLE],
    ['department before unit', { department: 'D', organizationalUnit: 'U' }, 'department', 'D'],
    ['unit when department null', { department: null, organizationalUnit: 'U' }, 'department', 'U'],
    ['expiresOn as given', { expiresOn: '2030-01-01', validTo: '2031-01-01T00:00:00Z' }, 'expiresOn', '2030-01-01'],
    ['validTo as a local date', { validTo: '2031-06-15T12:00:00Z' }, 'expiresOn', new Date('2031-06-15T12:00:00Z').toLocaleDateString()],
    ['unreadable validTo', { validTo: 'soon' }, 'expiresOn', NOT_AVAILABLE],
    ['identity from commonName', { commonName: 'Dev' }, 'identity', 'Dev'],
  ] as const)('%s', (_, info, field, expected) =>
    expect(service.mapCertificateInfoToKeyDetails(info, 'author-profile-1', 'p_author.p12')[field]).toBe(expected),
  );
});

test.each([
  [new Error('Failed to fetch profiles'), undefined, 'Server is not running'],
  ['not an error', 'Failed to fetch profiles', 'Server is not running'],
  [new Error('Korvo SDK data path is not configured'), undefined, 'Server is not ready'],
  [new Error('Profile not found: x'), 'fallback', 'Profile not found: x'],
  [42, 'fallback', 'fallback'],
  [42, undefined, '42'],
])('toDisplayError(%s, %j) = %j', (error, fallbackText, shown) => expect(toDisplayError(error, fallbackText)).toBe(shown));

describe('certificateApi never throws', () => {
  test.each([
    ['getProfiles', () => certificateApi.getProfiles(), 'Failed to fetch profiles', undefined],
    ['getDuidList', () => certificateApi.getDuidList(), 'Failed to get DUID list', 'unknown'],
    ['getCertificateInfos', () => certificateApi.getCertificateInfos('p', 'x'), 'Failed to get certificate infos', 'unknown'],
    ['deleteProfile', () => certificateApi.deleteProfile('p'), 'Failed to delete profile', undefined],
    ['addProfile', () => certificateApi.addProfile('p', [], [], []), 'Failed to add profile', undefined],
    [
      'generateBrevaneCert',
      () => certificateApi.generateBrevaneCert({ profileName: 'p', password: 'x', certificateType: 'author' }),
      'Failed to generate Brevane certificate',
      undefined,
    ],
  ])('%s: a refused command gives its own text', async (_, call, text, errorCode) => {
    installFakeHost();
    const reply = await call();
    expect(reply.status).toBe('error');
    expect(reply.message).toBe(text);
    expect(reply.errorCode).toBe(errorCode);
  });

  test('an unknown Brevane certificate type sends nothing', async () => {
    const fake = installFakeHost();
    const reply = await certificateApi.generateBrevaneCert({ profileName: 'p', password: 'x', certificateType: 'other' });
    expect(reply).toMatchObject({ status: 'error', message: 'Invalid certificate type' });
    expect(fake.calls).toEqual([]);
  });

  test('Brevane arguments by certificate type', async () => {
    const fake = installFakeHost({ generate_brevane_cert: () => success({ certificateLocation: 'c', pwdLocation: 'w', extra: 1 }) });
    const all = { profileName: 'p', authorName: 'A', organization: 'O', department: 'D', state: 'S', city: 'C', country: 'K', password: 'x', privilege: 'public', duidList: ['d'] };
    const reply = await certificateApi.generateBrevaneCert({ ...all, certificateType: 'author' });
    await certificateApi.generateBrevaneCert({ ...all, certificateType: 'distributor' });
    expect(Object.keys(fake.calls[0].args).sort()).toEqual(
      ['authorName', 'certificateType', 'city', 'country', 'department', 'organization', 'password', 'privilege', 'profileName', 'state'].sort(),
    );
    expect(Object.keys(fake.calls[1].args).sort()).toEqual(
      ['authorName', 'certificateType', 'duidList', 'password', 'privilege', 'profileName'].sort(),
    );
    expect(reply).toEqual({ status: 'success', message: undefined, certificateLocation: 'c', pwdLocation: 'w' });
  });
});

describe('loading and the events from the creation window', () => {
  let fake: FakeHost;
  const profiles = (names: string[], activeProfile = '') => success({ data: { profiles: names.map((name) => ({ name })), activeProfile } });

  beforeEach(() => {
    errorMessageStore.set(null);
    profileListStore.set([]);
    selectedProfileIdStore.set(undefined);
  });

  test.each([
    ['service down', () => Promise.reject('Failed to fetch profiles: connection refused'), 'Server is not running'],
    ['data path missing', () => refusal('Korvo SDK data path is not configured'), 'Server is not ready'],
  ])('%s: the error view text', async (_, answer, shown) => {
    installFakeHost({ get_profiles: answer });
    await initCertificateData();
    expect(errorMessageStore.get()).toBe(shown);
  });

  test('an invalid profiles file is an empty list that shrinks "main"', async () => {
    fake = installFakeHost({ get_profiles: () => refusal('Invalid profiles.xml structure'), shrink_window: () => null });
    await initCertificateData();
    expect(errorMessageStore.get()).toBeNull();
    expect(profileListStore.get()).toEqual([]);
    expect(fake.calls.map((c) => c.command)).toEqual(['get_profiles', 'shrink_window']);
  });

  test('a first load with profiles enlarges "main" and fetches the active profile', async () => {
    fake = installFakeHost({
      get_profiles: () => profiles(['a', 'b'], 'b'),
      get_selected_profile_certificate_infos: () => success({ authorCertInfo: { issuer: 'CA' } }),
      enlarge_window: () => null,
    });
    await initCertificateData();
    expect(fake.calls.map((c) => c.command)).toEqual(['get_profiles', 'get_selected_profile_certificate_infos', 'enlarge_window']);
    expect(profileListStore.get()[1].authorKey.verifiedBy).toBe('CA');
    expect(selectedProfileIdStore.get()).toBe('profile-2');
  });

  test('after a deletion the created profile takes a free id and is marked by name', async () => {
    fake = installFakeHost({
      get_profiles: () => profiles(['a', 'b', 'c'], 'a'),
      get_selected_profile_certificate_infos: () => success(),
      enlarge_window: () => null,
      delete_profile: () => success({ wasActive: false }),
      set_active_profile: () => success(),
    });
    await initCertificateData();
    await deleteProfileById('profile-1');
    handleCertificateCreated({ profileName: 'new' });
    expect(profileListStore.get().map((p) => [p.id, p.name])).toEqual([
      ['profile-2', 'b'],
      ['profile-3', 'c'],
      ['profile-4', 'new'],
    ]);
    handleChangeMarkedProfile({ shouldRevert: false, markedProfileName: 'a', createdProfileName: 'new' });
    await vi.waitFor(() => expect(selectedProfileIdStore.get()).toBe('profile-4'));
    expect(fake.calls.at(-1)).toEqual({ command: 'set_active_profile', args: { profileName: 'new' } });
  });

  test.each([
    ['revert to the profile active before', { shouldRevert: true, markedProfileName: 'b', createdProfileName: 'n' }, 'profile-2'],
    ['keep the created one', { shouldRevert: false, markedProfileName: 'b', createdProfileName: 'n' }, 'profile-3'],
    ['revert with none active before', { shouldRevert: true }, undefined],
    ['a name this window does not list', { shouldRevert: true, markedProfileName: 'gone' }, undefined],
  ])('markTarget: %s', (_, payload, id) => {
    const service = new CertificateService();
    const list = ['a', 'b', 'n'].map((name, i) => service.createCertificateProfile(name, i));
    expect(markTarget(payload, list)).toBe(id);
  });
});

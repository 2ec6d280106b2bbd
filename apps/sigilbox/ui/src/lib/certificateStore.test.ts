import { beforeEach, describe, expect, test, vi } from 'vitest';
import { installFakeHost, success } from '../test/fakeHost';
import { certificateService } from './certificateService';
import {
  addDistributionKeyToProfile,
  deleteDistributionKey,
  deleteProfileById,
  errorMessageStore,
  isDetailsLoadingStore,
  loadProfileDetails,
  markProfileActive,
  profileListStore,
  selectedProfileIdStore,
} from './certificateStore';
import { NOT_AVAILABLE, type CertificateProfile } from './types';

/** Lists placeholders of `names` as the window's list; profile-1 is active. */
function listed(names: string[]): void {
  const list = names.map((n, i) => certificateService.createCertificateProfile(n, i));
  certificateService.certificateData = { profiles: list, selectedProfile: 'profile-1' };
  profileListStore.set(list);
  selectedProfileIdStore.set('profile-1');
}

const byId = (id: string): CertificateProfile | undefined => profileListStore.get().find((p) => p.id === id);

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  errorMessageStore.set(null);
  isDetailsLoadingStore.set(false);
});

describe('the details shown are those of the row clicked last', () => {
  test.each([
    ['the first answers first', ['a', 'b']],
    ['the second answers first', ['b', 'a']],
  ])('%s', async (_, order) => {
    const pending = new Map<string, (v: unknown) => void>();
    installFakeHost({
      get_selected_profile_certificate_infos: (args) =>
        new Promise((resolve) => pending.set(args.profileName as string, resolve)),
    });
    listed(['a', 'b']);
    const seen: (readonly CertificateProfile[])[] = [];
    const unsubscribe = profileListStore.listen((list) => seen.push(list));

    const loads = [loadProfileDetails('profile-1'), loadProfileDetails('profile-2')];
    await vi.waitFor(() => expect(pending.size).toBe(2));
    let secondIn = false;
    for (const name of order) {
      pending.get(name)!(success({ authorCertInfo: { issuer: `CA of ${name}` } }));
      await loads[name === 'a' ? 0 : 1];
      secondIn ||= name === 'b';
      // Until the second row's answer is in, its panels stay veiled.
      expect(isDetailsLoadingStore.get()).toBe(!secondIn);
    }
    await Promise.all(loads);
    unsubscribe();

    expect(isDetailsLoadingStore.get()).toBe(false);
    // The panels, which read the list when it is published, see the second row's details.
    expect(seen.at(-1)?.find((p) => p.id === 'profile-2')?.authorKey.verifiedBy).toBe('CA of b');
    expect(errorMessageStore.get()).toBeNull();
  });

  test('a failure of an earlier click does not replace the later row by the error view', async () => {
    let failFirst: (v: unknown) => void = () => {};
    installFakeHost({
      get_selected_profile_certificate_infos: (args) =>
        args.profileName === 'a'
          ? new Promise((resolve) => (failFirst = resolve))
          : success({ authorCertInfo: { issuer: 'CA of b' } }),
    });
    listed(['a', 'b']);
    const first = loadProfileDetails('profile-1').catch(() => {});
    await loadProfileDetails('profile-2');
    failFirst({ status: 'error', message: 'Profile not found: a' });
    await first;
    expect(errorMessageStore.get()).toBeNull();
    expect(byId('profile-2')?.authorKey.verifiedBy).toBe('CA of b');
  });
});

describe('an answer that is no object is never a success', () => {
  const notObjects: [string, unknown][] = [
    ['null', null],
    ['a text', 'ok'],
    ['a number', 1],
    ['a list', [{ status: 'success' }]],
  ];
  const twoKeys = () => {
    const p = byId('profile-1')!;
    p.distributorKey2 = { ...p.distributorKey, id: 'distributor2-profile-1', verifiedBy: 'CA' };
  };

  describe.each(notObjects)('%s', (_, answer) => {
    beforeEach(() => listed(['a', 'b']));

    test('deleting a profile keeps it and shows the error view', async () => {
      installFakeHost({ delete_profile: () => answer });
      await deleteProfileById('profile-2');
      expect(profileListStore.get().map((p) => p.name)).toEqual(['a', 'b']);
      expect(errorMessageStore.get()).toBe('Failed to delete profile');
    });

    test('marking a profile keeps the active one', async () => {
      installFakeHost({ set_active_profile: () => answer });
      await expect(markProfileActive('profile-2')).rejects.toThrow('Failed to set active profile');
      expect(selectedProfileIdStore.get()).toBe('profile-1');
    });

    test('a details load leaves the keys unloaded', async () => {
      installFakeHost({ get_selected_profile_certificate_infos: () => answer });
      await expect(loadProfileDetails('profile-2')).rejects.toThrow('Failed to get certificate infos');
      expect(byId('profile-2')?.authorKey.verifiedBy).toBe(NOT_AVAILABLE);
    });

    test('adding a key file fails', async () => {
      installFakeHost({ add_distribution_key_file: () => answer });
      await expect(addDistributionKeyToProfile('profile-1', '/k.p12', 'pw')).rejects.toThrow(
        'Failed to add distribution key file',
      );
    });

    test.each([
      ['key1', 'delete_distributor_key1', 'Failed to delete distributor key 1'],
      ['key2', 'delete_distribution_key_file2', 'Failed to delete distribution key file 2'],
    ])('deleting %s keeps both keys', async (which, command, text) => {
      twoKeys();
      installFakeHost({ [command]: () => answer });
      await expect(deleteDistributionKey('profile-1', which)).rejects.toThrow(text);
      expect(byId('profile-1')?.distributorKey2).toBeDefined();
    });

    test('a key file check does not pass', async () => {
      installFakeHost({ validate_distribution_key_file: () => answer });
      expect((await certificateService.validateDistributionKeyFile('/k.p12', 'pw')).isValid).toBe(false);
    });
  });
});

describe('a key deletion leaves the right record whatever row is chosen meanwhile', () => {
  /** Commands whose answers the test gives, in the order they were asked. */
  function heldHost() {
    const held: { command: string; profileName: string; answer: (v: unknown) => void }[] = [];
    const hold = (command: string) => (args: Record<string, unknown>) =>
      new Promise((resolve) => held.push({ command, profileName: args.profileName as string, answer: resolve }));
    installFakeHost({
      get_selected_profile_certificate_infos: hold('infos'),
      delete_distribution_key_file2: hold('delete'),
    });
    const next = async (command: string, profileName: string) => {
      await vi.waitFor(() => expect(held.some((h) => h.command === command && h.profileName === profileName)).toBe(true));
      const i = held.findIndex((h) => h.command === command && h.profileName === profileName);
      return held.splice(i, 1)[0]!.answer;
    };
    return next;
  }
  const withTwoKeys = (p: CertificateProfile, verifiedBy: string) => {
    p.authorKey = { ...p.authorKey, verifiedBy };
    p.distributorKey = { ...p.distributorKey, verifiedBy: 'CA' };
    p.distributorKey2 = { ...p.distributorKey, id: `distributor2-${p.id}`, verifiedBy: 'CA 2' };
  };
  const twoKeyInfos = success({
    authorCertInfo: { commonName: 'author' },
    distributorCertInfo: { issuer: 'CA' },
    distributorKey2CertInfo: { issuer: 'CA 2' },
  });
  const oneKeyInfos = success({ authorCertInfo: { commonName: 'author' }, distributorCertInfo: { issuer: 'CA' } });

  test('another row chosen while the deletion runs keeps its veil until its own details are in', async () => {
    const next = heldHost();
    listed(['a', 'b']);
    withTwoKeys(byId('profile-1')!, 'Author CA');
    const deletion = deleteDistributionKey('profile-1', 'key2');
    const answerDelete = await next('delete', 'a');
    const click = loadProfileDetails('profile-2');
    answerDelete(success());
    await deletion;
    expect(byId('profile-1')?.distributorKey2).toBeUndefined();
    expect(isDetailsLoadingStore.get()).toBe(true);
    (await next('infos', 'b'))(success({ authorCertInfo: { issuer: 'CA of b' } }));
    await click;
    expect(isDetailsLoadingStore.get()).toBe(false);
    expect(byId('profile-2')?.authorKey.verifiedBy).toBe('CA of b');
    expect(byId('profile-1')?.distributorKey2).toBeUndefined();
  });

  test.each([
    ['the older answer comes last', ['reload', 'older']],
    ['the older answer comes first', ['older', 'reload']],
  ])('%s: an answer asked for before the deletion never brings the key back', async (_, order) => {
    const next = heldHost();
    listed(['a', 'b']);
    // Without an issuer the author key counts as not loaded: every choice of the row asks the service.
    withTwoKeys(byId('profile-1')!, NOT_AVAILABLE);
    const earlier = loadProfileDetails('profile-1');
    const answerOlder = await next('infos', 'a');
    const deletion = deleteDistributionKey('profile-1', 'key2');
    (await next('delete', 'a'))(success());
    const click = loadProfileDetails('profile-2');
    const answerReload = await next('infos', 'a');
    for (const which of order) (which === 'older' ? answerOlder : answerReload)(which === 'older' ? twoKeyInfos : oneKeyInfos);
    await Promise.all([earlier, deletion]);
    (await next('infos', 'b'))(success({ authorCertInfo: { issuer: 'CA of b' } }));
    await click;
    expect(byId('profile-1')?.distributorKey2).toBeUndefined();
    expect(byId('profile-1')?.distributorKey.verifiedBy).toBe('CA');
    expect(byId('profile-2')?.authorKey.verifiedBy).toBe('CA of b');
    expect(isDetailsLoadingStore.get()).toBe(false);
    expect(errorMessageStore.get()).toBeNull();
  });
});

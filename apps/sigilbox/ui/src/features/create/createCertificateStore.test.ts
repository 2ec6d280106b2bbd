import { beforeEach, describe, expect, test, vi } from 'vitest';
import { installFakeHost, refusal, success } from '../../test/fakeHost';
import { certificateService } from '../../lib/certificateService';
import { creationStatusStore, profileListStateStore, profileListStore, selectedProfileIdStore } from '../../lib/certificateStore';
import { CertificateKind, CreationStatus } from '../../lib/types';
import {
  authorKeyFileErrorStore,
  authorKeyFileStore,
  authorKeyPasswordStore,
  authorNameStore,
  authorPasswordStore,
  authorTabStore,
  certificateKindStore,
  changeMarkedPayload,
  chooseDuidListFile,
  creationFailureStore,
  duidEntriesStore,
  duidListFileDuidsStore,
  profileNameErrorStore,
  refreshDuidList,
  resetCreateForm,
  sendChangeMarkedProfile,
  setProfileNameInput,
  submitCertificateCreation,
  tickedDuidIndexesStore,
  validateKeyFile,
} from './createCertificateStore';
import { failureLines } from './CreationDialog';
import { InputError, tickedDuids } from './validators';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  resetCreateForm();
  authorTabStore.set(1);
  profileListStore.set([]);
  profileListStateStore.set('loaded');
  selectedProfileIdStore.set(undefined);
});

test.each([
  ['accepted', () => success(), { error: InputError.NoError }],
  ['wrong password by code', () => refusal('The key store could not be opened', { errorCode: 'wrongPassword' }), { error: InputError.PasswordMismatch }],
  ['wrong password by message', () => refusal('The password of the key store is not correct'), { error: InputError.PasswordMismatch }],
  ['not a key store', () => refusal('Not a PKCS #12 key store: /x.txt', { errorCode: 'unsupportedFormat' }), { error: InputError.ImportFailed, message: 'Not a PKCS #12 key store: /x.txt' }],
  ['service down', () => Promise.reject('Failed to validate distribution key file: refused'), { error: InputError.ImportFailed, message: 'Failed to validate distribution key file' }],
])('validateKeyFile: %s', async (_, answer, expected) => {
  installFakeHost({ validate_distribution_key_file: answer });
  expect(await validateKeyFile('/k.p12', 'pw')).toEqual(expected);
});

test('validateKeyFile asks nothing without a path or a password', async () => {
  const fake = installFakeHost();
  expect(await validateKeyFile(undefined, 'pw')).toEqual({ error: InputError.UndefinedValue });
  expect(await validateKeyFile('/k.p12', undefined)).toEqual({ error: InputError.UndefinedValue });
  expect(fake.calls).toEqual([]);
});

test('a slow answer for an older password never replaces the newer one', async () => {
  const pending: ((v: unknown) => void)[] = [];
  const fake = installFakeHost({ validate_distribution_key_file: () => new Promise((r) => pending.push(r)) });
  const unsubscribe = authorKeyFileErrorStore.listen(() => {});
  authorKeyFileStore.set('/k.p12');
  authorKeyPasswordStore.set('wrong');
  authorKeyPasswordStore.set('right');
  await vi.waitFor(() => expect(pending).toHaveLength(2));
  pending[1](success());
  await vi.waitFor(() => expect(authorKeyFileErrorStore.get()).toEqual({ error: InputError.NoError }));
  pending[0](refusal('The password of the key store is not correct'));
  await new Promise((r) => setTimeout(r, 0));
  expect(authorKeyFileErrorStore.get()).toEqual({ error: InputError.NoError });
  expect(fake.calls.map((c) => c.args.password)).toEqual(['wrong', 'right']);
  unsubscribe();
});

test('the typed name is validated folded and refused when the list could not be loaded', () => {
  profileListStore.set([certificateService.createCertificateProfile('Team Release', 0)]);
  setProfileNameInput('  team   release ');
  expect(profileNameErrorStore.get()).toBe(InputError.NameAlreadyExists);
  profileListStateStore.set('failed');
  setProfileNameInput('fresh');
  expect(profileNameErrorStore.get()).toBe(InputError.ProfileListUnavailable);
  profileListStateStore.set('loading');
  expect(profileNameErrorStore.get()).toBe(InputError.UndefinedValue);
});

describe('submitCertificateCreation', () => {
  const korvoCreatingHost = () =>
    installFakeHost({
      select_korvo_distributor: () => success({ certificateLocation: '/d', pwdLocation: '/dp' }),
      generate_korvo_cert: () => success({ certificateLocation: '/a', pwdLocation: '/ap' }),
      add_profile: () => success(),
    });

  function fillKorvo() {
    certificateKindStore.set(CertificateKind.Korvo);
    setProfileNameInput('  new   one ');
    authorNameStore.set('Dev');
    authorPasswordStore.set('Abcd1234');
  }

  test('success marks the status and tells "main" the folded name', async () => {
    const fake = korvoCreatingHost();
    fillKorvo();
    expect(await submitCertificateCreation()).toEqual({ success: true });
    expect(creationStatusStore.get()).toBe(CreationStatus.Success);
    expect(fake.emitted).toEqual([{ label: 'main', event: 'CERTIFICATE_CREATED', payload: { profileName: 'new one' } }]);
  });

  test('a second submission while one runs sends nothing', async () => {
    let release: (v: unknown) => void = () => {};
    const fake = installFakeHost({
      select_korvo_distributor: () => new Promise((r) => (release = r)),
      generate_korvo_cert: () => success({ certificateLocation: '/a', pwdLocation: '/ap' }),
      add_profile: () => success(),
    });
    fillKorvo();
    const first = submitCertificateCreation();
    const second = await submitCertificateCreation();
    expect(second.success).toBe(false);
    release(success({ certificateLocation: '/d', pwdLocation: '/dp' }));
    expect(await first).toEqual({ success: true });
    expect(fake.calls.map((c) => c.command)).toEqual(['select_korvo_distributor', 'generate_korvo_cert', 'add_profile']);
  });

  test.each([
    ['no kind', () => certificateKindStore.set(undefined), 'Certificate type is required'],
    ['no author name', () => authorNameStore.set(''), 'Author name is required'],
    ['imported author without its password', () => {
      authorTabStore.set(2);
      authorKeyFileStore.set('/k.p12');
      authorKeyPasswordStore.set('');
    }, 'Author key Password is required'],
  ])('missing input: %s', async (_, spoil, text) => {
    const fake = installFakeHost();
    fillKorvo();
    spoil();
    expect(await submitCertificateCreation()).toEqual({ success: false, error: text });
    expect(creationStatusStore.get()).toBe(CreationStatus.Failed);
    expect(fake.calls.filter((c) => c.command !== 'validate_distribution_key_file')).toEqual([]);
  });

  test('after a success the name is taken: a second run is refused and sends nothing', async () => {
    const fake = korvoCreatingHost();
    fillKorvo();
    expect(await submitCertificateCreation()).toEqual({ success: true });
    expect(profileNameErrorStore.get()).toBe(InputError.NameAlreadyExists);
    fake.calls.length = 0;
    const taken = 'Profile name already exists. Please try with another profile name';
    expect(await submitCertificateCreation()).toEqual({ success: false, error: taken });
    expect(creationStatusStore.get()).toBe(CreationStatus.Failed);
    expect(failureLines(CertificateKind.Brevane, creationFailureStore.get())).toContain(taken);
    expect(fake.calls.filter((c) => c.command !== 'validate_distribution_key_file')).toEqual([]);
  });

  test('a service refusal is kept as the service said it', async () => {
    installFakeHost({ select_korvo_distributor: () => refusal('Distributor certificates are not installed') });
    fillKorvo();
    await submitCertificateCreation();
    expect(creationFailureStore.get()).toEqual({ message: 'Distributor certificates are not installed', fromService: true });
  });
});

describe('which profile "main" marks at the end', () => {
  beforeEach(() => {
    profileListStore.set(['a', 'b'].map((n, i) => certificateService.createCertificateProfile(n, i)));
    selectedProfileIdStore.set('profile-2');
  });

  async function created(kind: CertificateKind) {
    installFakeHost({
      select_korvo_distributor: () => success({ certificateLocation: '/d', pwdLocation: '/dp' }),
      generate_korvo_cert: () => success({ certificateLocation: '/a', pwdLocation: '/ap' }),
      generate_brevane_cert: () => success({ certificateLocation: '/a', pwdLocation: '/ap' }),
      add_profile: () => success(),
    });
    certificateKindStore.set(kind);
    setProfileNameInput('made');
    authorNameStore.set('Dev');
    authorPasswordStore.set('Abcd1234');
    await submitCertificateCreation();
  }

  test.each([
    ['Korvo, box ticked', CertificateKind.Korvo, true, { shouldRevert: false, markedProfileName: 'b', createdProfileName: 'made' }],
    ['Korvo, box unticked', CertificateKind.Korvo, false, { shouldRevert: true, markedProfileName: 'b' }],
    ['Brevane', CertificateKind.Brevane, false, { shouldRevert: false, markedProfileName: 'b', createdProfileName: 'made' }],
  ])('success: %s', async (_, kind, ticked, payload) => {
    await created(kind);
    expect(changeMarkedPayload(ticked)).toEqual(payload);
  });

  test.each([
    ['still running', CreationStatus.Ongoing],
    ['failed', CreationStatus.Failed],
  ])('%s: revert to the profile active before', (_, status) => {
    creationStatusStore.set(status);
    expect(changeMarkedPayload(true)).toEqual({ shouldRevert: true, markedProfileName: 'b' });
  });

  test.each([
    ['Korvo, box ticked', CertificateKind.Korvo, true],
    ['Brevane', CertificateKind.Brevane, false],
  ])('%s: a second run, refused after the success, does not undo it', async (_, kind, ticked) => {
    await created(kind);
    expect((await submitCertificateCreation()).success).toBe(false);
    expect(creationStatusStore.get()).toBe(CreationStatus.Failed);
    expect(changeMarkedPayload(ticked)).toEqual({ shouldRevert: false, markedProfileName: 'b', createdProfileName: 'made' });
  });

  test('a later Korvo success with its box unticked keeps the profile an earlier success made active', async () => {
    await created(CertificateKind.Brevane);
    // Its text says "made" is now the active profile, and "main" is told so.
    sendChangeMarkedProfile(true);
    certificateKindStore.set(CertificateKind.Korvo);
    setProfileNameInput('later');
    expect((await submitCertificateCreation()).success).toBe(true);
    expect(changeMarkedPayload(false)).toEqual({ shouldRevert: false, markedProfileName: 'b', createdProfileName: 'made' });
  });

  test('what "main" is told to mark while it is being told of the new profile reaches it after, and names it', async () => {
    const fake = installFakeHost({
      select_korvo_distributor: () => success({ certificateLocation: '/d', pwdLocation: '/dp' }),
      generate_korvo_cert: () => success({ certificateLocation: '/a', pwdLocation: '/ap' }),
      add_profile: () => success(),
    });
    let deliver: () => void = () => {};
    const delivered: string[] = [];
    fake.emitTo = async (_, event, payload) => {
      if (event === 'CERTIFICATE_CREATED') await new Promise<void>((r) => (deliver = r));
      delivered.push(`${event} ${JSON.stringify(payload)}`);
    };
    certificateKindStore.set(CertificateKind.Korvo);
    setProfileNameInput('made');
    authorNameStore.set('Dev');
    authorPasswordStore.set('Abcd1234');
    const submission = submitCertificateCreation();
    await vi.waitFor(() => expect(creationStatusStore.get()).toBe(CreationStatus.Success));
    // OK pressed at once, the box ticked.
    sendChangeMarkedProfile(true);
    deliver();
    expect(await submission).toEqual({ success: true });
    await vi.waitFor(() => expect(delivered).toHaveLength(2));
    expect(delivered).toEqual([
      'CERTIFICATE_CREATED {"profileName":"made"}',
      'CHANGE_MARKED_PROFILE_ID {"shouldRevert":false,"markedProfileName":"b","createdProfileName":"made"}',
    ]);
  });

  test('nothing was active: no name to revert to', () => {
    selectedProfileIdStore.set(undefined);
    creationStatusStore.set(CreationStatus.Failed);
    expect(changeMarkedPayload(true)).toEqual({ shouldRevert: true });
  });
});

test('a DUID refresh keeps the ticked DUIDs ticked', async () => {
  installFakeHost({ get_duid_list: () => success({ duidList: ['S1'] }) });
  duidEntriesStore.set(['', '', 'C']);
  tickedDuidIndexesStore.set([2]);
  await refreshDuidList();
  expect(duidEntriesStore.get()).toEqual(['', 'C', 'S1']);
  expect(tickedDuids(duidEntriesStore.get(), tickedDuidIndexesStore.get())).toEqual(['C']);
});

test('only the latest choice counts, and a cancelled dialog leaves no file', async () => {
  const pending = new Map<unknown, (v: unknown) => void>();
  installFakeHost({ read_duid_list_file: ({ path }) => new Promise((r) => pending.set(path, r)) });
  void chooseDuidListFile('/old.txt');
  const latest = chooseDuidListFile('/new.txt');
  pending.get('/new.txt')?.(['NEW']);
  await latest;
  pending.get('/old.txt')?.(['OLD']);
  await new Promise((r) => setTimeout(r, 0));
  expect(duidListFileDuidsStore.get()).toEqual(['NEW']);
  await chooseDuidListFile(undefined);
  expect(duidListFileDuidsStore.get()).toBeUndefined();
});

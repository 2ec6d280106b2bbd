// The creation window's form state, its checks and the submission.
import { atom, computed, type ReadableAtom, type WritableAtom } from 'nanostores';
import { certificateApi, type DuidListFileRead } from '../../lib/certificateApi';
import { CreationError, type BrevaneCertificateRequest, type KorvoCertificateRequest } from '../../lib/certificateCreation';
import { certificateService } from '../../lib/certificateService';
import {
  creationStatusStore,
  profileListStateStore,
  profileListStore,
  refreshProfileList,
  selectedProfileIdStore,
  CERTIFICATE_CREATED,
  CHANGE_MARKED_PROFILE_ID,
  type ChangeMarkedProfilePayload,
} from '../../lib/certificateStore';
import { host } from '../../lib/host';
import { saysPasswordWrong } from '../../lib/passwordErrors';
import { CertificateKind, CreationStatus } from '../../lib/types';
import {
  errorText,
  InputError,
  normalizeProfileName,
  refreshDuids,
  tickedDuids,
  validateAuthorName,
  validatePassword,
  validatePasswordConfirmation,
  validateProfileName,
} from './validators';

type Text = string | undefined;

export const certificateKindStore = atom<CertificateKind | undefined>(undefined);
export const authorTabStore = atom<1 | 2>(1);
export const distributorTabStore = atom<1 | 2>(1);
export const profileNameInputStore = atom<Text>(undefined);
export const profileNameStore = atom<Text>(undefined);
export const authorNameStore = atom<Text>(undefined);
export const authorPasswordStore = atom<Text>(undefined);
export const authorPasswordConfirmStore = atom<Text>(undefined);
export const countryStore = atom<Text>(undefined);
export const stateStore = atom<Text>(undefined);
export const cityStore = atom<Text>(undefined);
export const organizationStore = atom<Text>(undefined);
export const departmentStore = atom<Text>(undefined);
export const authorKeyFileStore = atom<Text>(undefined);
export const authorKeyPasswordStore = atom<Text>(undefined);
export const androidKeyStoreFileStore = atom<Text>(undefined);
export const androidKeyStorePasswordStore = atom<Text>(undefined);
export const androidImportErrorStore = atom<KeyFileCheck>({ error: InputError.NoError });
export const authorFieldsLockedStore = atom(false);
export const sameDistributorPasswordStore = atom(false);
export const korvoVersionStore = atom<string>('latest');
export const privilegeLevelStore = atom<string>('public');
export const distributorPasswordStore = atom<Text>(undefined);
export const distributorPasswordConfirmStore = atom<Text>(undefined);
export const duidListFileStore = atom<Text>(undefined);
/** What reading the chosen DUID list file gave; undefined while none is chosen or it is being read. */
export const duidListFileReadStore = atom<DuidListFileRead | undefined>(undefined);
export const duidEntriesStore = atom<string[]>([]);
export const tickedDuidIndexesStore = atom<number[]>([]);
export const distributorKeyFileStore = atom<Text>(undefined);
export const distributorKeyPasswordStore = atom<Text>(undefined);
/**
 * The profile the latest successful creation of this window made, set together
 * with the `Success` status: whatever shows that success (the Brevane text that
 * names it, OK, Escape) speaks of this profile, never of an earlier run's.
 * A later run that was refused does not clear it.
 */
export const createdProfileStore = atom<{ name: string; kind: CertificateKind } | undefined>(undefined);
/** The created profile this window last told "main" to make active, if any. */
export const announcedProfileStore = atom<string | undefined>(undefined);
/** Why the last creation failed, for the creation dialog. */
export const creationFailureStore = atom<{ message: string; fromService: boolean } | undefined>(undefined);

// ---- checks ----

export const profileNameErrorStore = computed(
  [profileNameStore, profileListStore, profileListStateStore],
  (name, profiles, state) => validateProfileName(name, profiles.map((p) => p.name), state),
);
export const authorNameErrorStore = computed(authorNameStore, validateAuthorName);
export const authorPasswordErrorStore = computed(authorPasswordStore, validatePassword);
export const authorPasswordConfirmErrorStore = computed(
  [authorPasswordStore, authorPasswordConfirmStore],
  validatePasswordConfirmation,
);
export const distributorPasswordErrorStore = computed(distributorPasswordStore, validatePassword);
export const distributorPasswordConfirmErrorStore = computed(
  [distributorPasswordStore, distributorPasswordConfirmStore],
  validatePasswordConfirmation,
);

/** A key file check: `message` is the service's text when it refused the file for another reason than its password. */
export interface KeyFileCheck {
  error: InputError;
  message?: string;
}

export async function validateKeyFile(path: Text, password: Text): Promise<KeyFileCheck> {
  if (path === undefined || password === undefined) return { error: InputError.UndefinedValue };
  const result = await certificateService.validateDistributionKeyFile(path, password);
  if (result.isValid) return { error: InputError.NoError };
  console.error(result.error);
  return saysPasswordWrong(result.errorCode, result.error)
    ? { error: InputError.PasswordMismatch }
    : { error: InputError.ImportFailed, message: result.error ?? 'The key file could not be checked' };
}

/**
 * Checks (path, password) each time either changes; an answer is kept only if
 * the pair is still the one it was asked for, so a slow answer for an older
 * password never overwrites a newer one.
 */
function keyFileCheckStore(pathStore: WritableAtom<Text>, passwordStore: WritableAtom<Text>): ReadableAtom<KeyFileCheck | undefined> {
  const result = atom<KeyFileCheck | undefined>(undefined);
  let asked = 0;
  const run = () => {
    const mine = ++asked;
    void validateKeyFile(pathStore.get(), passwordStore.get()).then((check) => {
      if (mine === asked) result.set(check);
    });
  };
  pathStore.listen(run);
  passwordStore.listen(run);
  return result;
}

export const authorKeyFileErrorStore = keyFileCheckStore(authorKeyFileStore, authorKeyPasswordStore);
export const distributorKeyFileErrorStore = keyFileCheckStore(distributorKeyFileStore, distributorKeyPasswordStore);

export const androidImportReadyStore = computed(
  [androidKeyStorePasswordStore, androidImportErrorStore],
  (password, check) => password !== undefined && password !== '' && check.error === InputError.NoError,
);
/** The DUIDs of the chosen list file, once it was read and holds some. */
export const duidListFileDuidsStore = computed(duidListFileReadStore, (read) =>
  read !== undefined && 'duids' in read && read.duids.length > 0 ? read.duids : undefined,
);
export const hasSelectedDuidStore = computed([tickedDuidIndexesStore, duidEntriesStore], (ticked, entries) =>
  ticked.some((i) => entries[i] !== undefined && entries[i] !== ''),
);

// ---- form actions ----

export function setProfileNameInput(typed: string): void {
  profileNameInputStore.set(typed);
  profileNameStore.set(normalizeProfileName(typed));
}

export async function importAndroidCertificate(path: string, password: string): Promise<void> {
  const reply = await certificateApi.getCertificateInfos(path, password);
  if (reply.status !== 'success') {
    console.error(reply);
    return;
  }
  console.log(reply);
  const info = (typeof reply.certInfo === 'object' && reply.certInfo !== null ? reply.certInfo : {}) as Record<string, unknown>;
  const value = (key: string): Text => (typeof info[key] === 'string' ? (info[key] as string) : undefined);
  authorNameStore.set(value('commonName'));
  countryStore.set(value('country'));
  stateStore.set(value('state'));
  cityStore.set(value('city'));
  organizationStore.set(value('organization'));
  departmentStore.set(value('organizationalUnit'));
  authorPasswordStore.set(password);
  authorPasswordConfirmStore.set(password);
  authorFieldsLockedStore.set(true);
}

let duidFileChoices = 0;

/**
 * The DUID list file the user chose (undefined: the dialog was cancelled): its
 * DUIDs are read at once, and only the latest choice's answer is kept.
 */
export async function chooseDuidListFile(path: Text): Promise<void> {
  const mine = ++duidFileChoices;
  duidListFileStore.set(path);
  duidListFileReadStore.set(undefined);
  if (path === undefined) return;
  const read = await certificateApi.readDuidListFile(path);
  if (mine !== duidFileChoices) return;
  if ('error' in read) console.error(read.error);
  duidListFileReadStore.set(read);
}

export async function refreshDuidList(): Promise<void> {
  const reply = await certificateApi.getDuidList();
  if (reply.status !== 'success') {
    console.error(reply);
    return;
  }
  const list = Array.isArray(reply.duidList) ? reply.duidList.filter((d): d is string => typeof d === 'string') : [];
  // Merged into the entries and ticks as they stand now, when the answer arrives.
  const refreshed = refreshDuids(duidEntriesStore.get(), tickedDuidIndexesStore.get(), list);
  duidEntriesStore.set(refreshed.entries);
  tickedDuidIndexesStore.set(refreshed.ticked);
}

const RESETTABLE: WritableAtom<unknown>[] = [
  certificateKindStore, profileNameInputStore, profileNameStore, authorNameStore, authorPasswordStore,
  authorPasswordConfirmStore, countryStore, stateStore, cityStore, organizationStore, departmentStore,
  authorKeyFileStore, authorKeyPasswordStore, androidKeyStoreFileStore, androidKeyStorePasswordStore,
  distributorPasswordStore, distributorPasswordConfirmStore, duidListFileStore, duidListFileReadStore,
  distributorKeyFileStore, distributorKeyPasswordStore,
];

export function resetCreateForm(): void {
  ++duidFileChoices;
  for (const a of RESETTABLE) a.set(undefined);
  androidImportErrorStore.set({ error: InputError.NoError });
  authorFieldsLockedStore.set(false);
  sameDistributorPasswordStore.set(false);
  korvoVersionStore.set('latest');
  privilegeLevelStore.set('public');
  duidEntriesStore.set([]);
  tickedDuidIndexesStore.set([]);
  creationFailureStore.set(undefined);
  createdProfileStore.set(undefined);
  announcedProfileStore.set(undefined);
  creationStatusStore.set(CreationStatus.None);
}

// ---- submission ----

export interface CreationSubmission {
  success: boolean;
  error?: string;
}

let running = false;
// While "main" is being told of a created profile: what it is told to mark waits for this.
let tellingCreated: Promise<unknown> | undefined;

/** True while a submission runs: a second one is refused until it ends. */
export function isSubmissionRunning(): boolean {
  return running;
}

function missing(v: Text): boolean {
  return v === undefined || v === '';
}

function creationFailed(error: unknown): CreationSubmission {
  console.error('Error creating certificate:', error);
  const message = error instanceof Error ? error.message : 'Failed to create certificate';
  return fail(message, error instanceof CreationError && error.fromService);
}

function fail(text: string, fromService = false): CreationSubmission {
  creationStatusStore.set(CreationStatus.Failed);
  creationFailureStore.set({ message: text, fromService });
  return { success: false, error: text };
}

/** `duidOption`: the wizard's DUID option; 1 sends the list file's DUIDs, else the ticked entries go. */
export async function submitCertificateCreation(duidOption?: 1 | 2): Promise<CreationSubmission> {
  if (running) return { success: false, error: 'A certificate is already being created' };
  running = true;
  try {
    return await submit(duidOption);
  } finally {
    running = false;
  }
}

async function submit(duidOption: 1 | 2 | undefined): Promise<CreationSubmission> {
  console.log('create cert call');
  creationFailureStore.set(undefined);
  const kind = certificateKindStore.get();
  const profileName = profileNameStore.get();
  const authorImported = authorTabStore.get() === 2;
  const distributorImported = distributorTabStore.get() === 2;
  const authorName = authorNameStore.get();
  const pswd = authorPasswordStore.get();
  const authorKeyFilePath = authorKeyFileStore.get();
  const authorKeyPass = authorKeyPasswordStore.get();
  const version = korvoVersionStore.get();
  const privilege = privilegeLevelStore.get();
  const nameRefusal = errorText('profileName', profileNameErrorStore.get());
  const fileDuids = duidListFileDuidsStore.get();
  const duidsFromFile = kind === CertificateKind.Brevane && !distributorImported && duidOption === 1;

  const checks: [boolean, string][] = [
    [kind === undefined, 'Certificate type is required'],
    [missing(profileName), 'Profile name is required'],
    [authorImported && missing(authorKeyFilePath), 'Author key file is required'],
    [authorImported && missing(authorKeyPass), 'Author key Password is required'],
    [!authorImported && missing(authorName), 'Author name is required'],
    [!authorImported && missing(pswd), 'Password is required'],
    [kind === CertificateKind.Korvo && missing(version), 'Version is required for Korvo certificates'],
    [kind === CertificateKind.Korvo && missing(privilege), 'Distributor type is required for Korvo certificates'],
    [kind === CertificateKind.Brevane && missing(privilege), 'Privilege level is required for Brevane certificates'],
    [duidsFromFile && fileDuids === undefined, 'A DUID list file that holds DUIDs is required'],
    [kind !== CertificateKind.Korvo && kind !== CertificateKind.Brevane, 'Invalid certificate type'],
  ];
  const failed = checks.find(([bad]) => bad);
  if (failed) return fail(failed[1]);
  // Step 1's check again: the name may be taken since, by this window's last run.
  // Its text says why, as a service's refusal would, and is shown for both kinds.
  if (nameRefusal !== undefined) return fail(nameRefusal, true);

  const common = {
    profileName: profileName ?? '',
    authorName: authorName ?? '',
    organization: organizationStore.get() ?? '',
    department: departmentStore.get() ?? '',
    state: stateStore.get() ?? '',
    city: cityStore.get() ?? '',
    country: countryStore.get() ?? '',
    pswd: pswd ?? '',
    confirmPswd: pswd ?? '',
    authorKeyFilePath: authorKeyFilePath ?? '',
    authorKeyPass: authorKeyPass ?? '',
    distributorKeyFilePath: distributorKeyFileStore.get() ?? '',
    distributorKeyPass: distributorKeyPasswordStore.get() ?? '',
  };
  try {
    if (kind === CertificateKind.Korvo) {
      console.log('prepare data');
      const request: KorvoCertificateRequest = {
        ...common,
        version,
        distributorType: privilege,
        certificateType: 'korvo',
      };
      console.log('call provider');
      await certificateService.createNewCertificate(CertificateKind.Korvo, request, authorImported, distributorImported);
    } else {
      const request: BrevaneCertificateRequest = {
        ...common,
        privilegeLevel: privilege,
        distributorPswd: distributorPasswordStore.get() ?? '',
        duidList: duidsFromFile ? (fileDuids ?? []) : tickedDuids(duidEntriesStore.get(), tickedDuidIndexesStore.get()),
        certificateType: 'brevane',
      };
      await certificateService.createNewCertificate(CertificateKind.Brevane, request, authorImported, distributorImported);
    }
  } catch (error) {
    return creationFailed(error);
  }
  // The name is taken from now on: a second run must not write over this profile's keys.
  refreshProfileList(common.profileName);
  const earlier = createdProfileStore.get();
  const made = kind === CertificateKind.Korvo ? CertificateKind.Korvo : CertificateKind.Brevane;
  createdProfileStore.set({ name: common.profileName, kind: made });
  creationStatusStore.set(CreationStatus.Success);
  const telling = host().emitTo('main', CERTIFICATE_CREATED, { profileName: common.profileName });
  tellingCreated = telling.catch(() => {});
  try {
    await telling;
    return { success: true };
  } catch (error) {
    // "main" does not list it: nothing may ask it to mark this profile.
    createdProfileStore.set(earlier);
    return creationFailed(error);
  } finally {
    tellingCreated = undefined;
  }
}

/**
 * The payload that tells "main" which profile to mark, as the window said it:
 * the profile of the latest success when it became active (Brevane always,
 * Korvo with its box ticked); else the created profile the window last said is
 * active; else (nothing created was said to be active) the one active when the
 * window loaded. So neither a later run that was refused nor a later Korvo
 * success with its box unticked undoes what an earlier success said.
 */
export function changeMarkedPayload(newActiveTicked: boolean): ChangeMarkedProfilePayload {
  const created = createdProfileStore.get();
  const madeActive = created !== undefined && (created.kind === CertificateKind.Brevane || newActiveTicked);
  const active = madeActive ? created.name : announcedProfileStore.get();
  const activeId = selectedProfileIdStore.get();
  const marked = profileListStore.get().find((p) => p.id === activeId)?.name;
  return {
    shouldRevert: active === undefined,
    ...(marked !== undefined ? { markedProfileName: marked } : {}),
    ...(active !== undefined ? { createdProfileName: active } : {}),
  };
}

/** Tells "main" which profile to mark; after it has been told of the profile just created, if that is under way. */
export function sendChangeMarkedProfile(newActiveTicked: boolean): void {
  const payload = changeMarkedPayload(newActiveTicked);
  if (!payload.shouldRevert) announcedProfileStore.set(payload.createdProfileName);
  const send = () =>
    host()
      .emitTo('main', CHANGE_MARKED_PROFILE_ID, payload)
      .catch((error) => console.error('Failed to tell the main window which profile to mark:', error));
  if (tellingCreated) void tellingCreated.then(send);
  else void send();
}
